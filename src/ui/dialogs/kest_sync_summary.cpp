/*
 * Lists the queue in NEEDS_UPDATING, either row by row or grouped with counts, and lets the
 * operator delete selected entries or reset their locks. Form_Load asks which list is wanted, and
 * RefreshMe runs the matching query and fills the list. ChangeSelected reads the values back from
 * the selected lines by column caption, runs one statement for each usable line and then
 * refreshes. An empty queue or a failed read makes RefreshMe unload the window, so code that calls
 * it cannot count on the window still being loaded.
 */
#include "ui/dialogs/kest_sync_summary.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "ui/key_codes.h"

namespace kest::ui {

namespace {

constexpr int kDesignHeight = 4800;
// Function key codes are consecutive, so F1 plus 4 is F5.
constexpr std::int16_t kF5 = keys::kF1 + 4;

// The AS names become the list's column captions, and ChangeSelected looks its values up by them,
// so a caption changed here must be changed there as well. The count has to stay third, because
// RefreshMe adds up that column for the total.
const char* const kSummaryQuery =
    "SELECT UPPER(TABLE_NAME) AS \"TABLE\", UPPER(TARGET_LIBRARY) AS \"TARGET LIB\", "
    "COUNT(*) AS \"TOTAL\", LOCKED_BY AS \"LOCKED BY\" FROM [OWNER].NEEDS_UPDATING GROUP BY "
    "TABLE_NAME, TARGET_LIBRARY, LOCKED_BY ORDER BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY";
// SID stands third because RefreshMe formats the third column as a whole number in both lists. The
// two old keys are fetched so that ChangeSelected can tell apart several changes of one row.
const char* const kDetailQuery =
    "SELECT UPPER(TABLE_NAME) AS \"TABLE\", UPPER(TARGET_LIBRARY) AS \"TARGET LIB\", SID AS "
    "\"SID\", RETRY_COUNT AS \"RETRY COUNT\", LOCKED_BY AS \"LOCKED BY\", OLD_CANDIDATE_KEY AS "
    "\"OLD CANDIDATE KEY\", OLD_FOREIGN_KEY AS \"OLD FOREIGN KEY\" FROM [OWNER].NEEDS_UPDATING "
    "ORDER BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY";

// The condition that a text column holds the value the list shows, where the list shows NULL
// and '' alike as empty.
std::string ShownAs(const std::string& column, const std::string& value) {
  // The parentheses matter: callers join this with AND, and a bare OR would let rows of other
  // tables and libraries match.
  if (value.empty()) return "(" + column + " = '' OR " + column + " IS NULL)";
  return column + " = " + ProtectedLiteral(value);
}

// The position of the column with this caption (compared upper-cased), -1 if none.
int ColumnAt(const ListView& list, const std::string& caption) {
  const auto& headers = list.ColumnHeaders();
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // Only the header is upper-cased, so the caption asked for must already be in upper case.
    if (UCase(headers[i].text) == caption) return static_cast<int>(i);
  }
  return -1;
}

// Column 0 is the item's own text and column n is sub_items[n - 1]. A column that was not found
// (-1) or lies past the end gives an empty string.
std::string CellOf(const ListView::Item& item, int column) {
  if (column < 0) return "";
  if (column == 0) return item.text;
  const auto sub = static_cast<std::size_t>(column - 1);
  return sub < item.sub_items.size() ? item.sub_items[sub] : std::string();
}

}  // namespace

KestSync_Summary::KestSync_Summary(Program& program) : program_(program) {
  Design();
}

void KestSync_Summary::Design() {
  SetCaption("Pending rows");
  SetGeometry(0, 0, kSummaryWidth, kDesignHeight);
  SetVisible(false);
  SetWindowState(0);
  KeyPreview = true;
  SummaryMode = false;
  SortOrder = 0;
  // With no column remembered, the first click on a header sorts ascending.
  SortColumn.clear();

  FrameListResults.SetCaption("");
  FrameListResults.SetToolTipText("Press F5 to refresh the list");
  ListResults.SetToolTipText("Press F5 to refresh the list");
  ListResults.SetCheckBoxes(false);
  ListResults.SetMultiSelect(true);
  ListResults.Clear();
  ListResults.ClearColumnHeaders();
  ListResults.SetSorted(false);
  ListResults.SetSortKey(0);
  ListResults.SetSortOrder(ListView::kAscending);

  MNMain.SetCaption("Main");
  // The menu stays hidden and is opened as a popup by ListResults_MouseUp.
  MNMain.SetVisible(false);
  MNRemove.SetCaption("Remove");
  MNRemove.SetEnabled(true);
  MNReset.SetCaption("Reset Lock");
  MNLine01.SetCaption("-");
  MNSelectAll.SetCaption("&Select All");
  MNDeselectAll.SetCaption("&De-Select All");
  // The geometry was set above, so the frame and list are fitted to it here.
  Form_Resize();
}

void KestSync_Summary::Show() {
  Design();
  SetLoaded(true);
  Form_Load();
  // A queue without rows has closed the window already.
  if (!Loaded() || program_.core.Ended) return;
  ShowModal();
}

void KestSync_Summary::Unload() {
  SetVisible(false);
  SetLoaded(false);
  Design();
}

void KestSync_Summary::Form_Load() {
  SummaryMode = false;
  const std::int32_t answer =
      ShowMessageBox(program_, "Do you want detail information on the pending rows?",
                     mb::kYesNo + mb::kQuestion, program_.core.MessageTitle);
  // Any answer other than Yes gives the summary.
  if (answer != mb::kAnswerYes) SummaryMode = true;
  RefreshMe();
}

void KestSync_Summary::RefreshMe() {
  Program& p = program_;
  UiPort& ui = *p.ports.ui;
  ui.SetBusyPointer(true);
  // Lets the busy pointer appear before the query holds up the program.
  ui.PumpEvents();

  double total = 0;
  ListResults.Clear();
  ListResults.ClearColumnHeaders();
  // Sorting is switched off, so a refresh shows the query's own order. SortColumn and SortOrder
  // are kept, and the next click on the same header reverses the earlier direction.
  ListResults.SetSorted(false);

  const Rect g = Geometry();
  // Only the width depends on the kind of list; position and height stay as the operator left
  // them.
  SetGeometry(g.left, g.top, SummaryMode ? kSummaryWidth : kDetailWidth, g.height);
  Form_Resize();

  RunSQL(p, SummaryMode ? kSummaryQuery : kDetailQuery);
  if (p.core.Ended) return;
  fusion::PCDSQL* sql = Sql(p);
  const std::string library = CurrentLibraryName(p);
  if (sql == nullptr || StatementFailed(*sql)) {
    // A queue that cannot be read is not an empty one: say so rather than "no rows".
    if (sql != nullptr) sql->ReleaseResults();
    const std::string text =
        "Error: Unable to read the pending rows of NEEDS_UPDATING in library " + library;
    WriteLogWithSeparator(p, text);
    ShowMessageBox(p, text, mb::kCritical, p.core.MessageTitle);
    Unload();
    ui.SetBusyPointer(false);
    return;
  }
  const int rows = sql->RowCount();
  if (rows == 0) {
    sql->ReleaseResults();
    ShowMessageBox(p,
                   "There are no rows to display in the NEEDS_UPDATING table in library " + library,
                   mb::kInformation, p.core.MessageTitle);
    Unload();
    ui.SetBusyPointer(false);
    return;
  }
  // In the detail list a result row is one queue row, so the row count is the total. In the
  // summary the counts are added up in the loop below: two groups of 5 and 7 give 12, not 2.
  if (!SummaryMode) total = rows;

  const int columns = sql->ColumnCount();
  for (int c = 1; c <= columns; ++c) ListResults.AddColumnHeader(sql->ColumnName(c), kColumnWidth);

  // The rows go to the list in one piece: a queue of thousands of rows is shown at once, not
  // redrawn once per row.
  std::vector<ListView::Item> items;
  items.reserve(static_cast<std::size_t>(rows));
  for (int r = 1; r <= rows; ++r) {
    const std::string first = sql->ColumnValue(1);
    if (!first.empty()) {
      ListView::Item item;
      item.text = first;
      item.sub_items.reserve(static_cast<std::size_t>(std::max(0, columns - 1)));
      // Column 1 is already the item's text, so column 2 becomes sub_items[0].
      for (int c = 2; c <= columns; ++c) {
        const std::string value = sql->ColumnValue(c);
        // Column 3 is the count in the summary and the SID in the detail list, whole numbers in
        // both cases.
        item.sub_items.push_back(c == 3 ? FormatWhole(Val(value)) : value);
      }
      if (SummaryMode) total += Val(sql->ColumnValue(3));
      items.push_back(std::move(item));
    }
    // A 0 from NextRow ends the loop even if RowCount promised more rows.
    if (sql->NextRow() == 0) break;
  }
  ListResults.SetItems(std::move(items));

  SetCaption((SummaryMode ? "Summary of pending rows (total: " : "Pending rows (total: ") +
             FormatWhole(total) + ")");
  sql->ReleaseResults();
  ui.SetBusyPointer(false);
}

void KestSync_Summary::Form_KeyDown(std::int16_t KeyCode, std::int16_t) {
  if (KeyCode == kF5) RefreshMe();
}

void KestSync_Summary::ListResults_KeyDown(std::int16_t KeyCode, std::int16_t Shift) {
  // Delete counts only without Shift, Ctrl or Alt, and still leads to the question in
  // ChangeSelected.
  if (KeyCode == keys::kDelete && Shift == 0) MNRemove_Click();
}

void KestSync_Summary::ListResults_MouseUp(std::int16_t Button, std::int16_t, float, float) {
  if (Button != keys::kRightButton || ListResults.Count() == 0) return;
  // Only Remove is greyed out when nothing is selected; for Reset Lock, ChangeSelected returns
  // without doing anything.
  MNRemove.SetEnabled(ListResults.SelectedCount() > 0);
  PopupMenu(MNMain);
}

void KestSync_Summary::ListResults_ColumnClick(int index) {
  UiPort& ui = *program_.ports.ui;
  ui.SetBusyPointer(true);
  const auto& headers = ListResults.ColumnHeaders();
  // The click counts columns from 1 and the sort key from 0, so header 3 sets key 2. The range is
  // tested first, so SetSortKey is called only for a header that exists.
  if (index < 1 || index > static_cast<int>(headers.size()) || !ListResults.SetSortKey(index - 1)) {
    ReportError(program_, 380, kProgramName, "Invalid property value");
    ui.SetBusyPointer(false);
    return;
  }
  const std::string caption = headers[static_cast<std::size_t>(index - 1)].text;
  int order = ListView::kAscending;
  if (caption == SortColumn) {
    // Clicking TABLE twice sorts ascending, then descending; a click on SID after that starts
    // ascending again.
    order = SortOrder == ListView::kAscending ? ListView::kDescending : ListView::kAscending;
  }
  ListResults.SetSortOrder(order);
  SortOrder = ListResults.SortOrder();
  SortColumn = caption;
  ListResults.SetSorted(true);
  ui.SetBusyPointer(false);
}

void KestSync_Summary::MNSelectAll_Click() {
  ListResults.SetAllSelected(true);
}

void KestSync_Summary::MNDeselectAll_Click() {
  ListResults.SetAllSelected(false);
}

void KestSync_Summary::MNRemove_Click() {
  ChangeSelected(Change::kRemove);
}

void KestSync_Summary::MNReset_Click() {
  ChangeSelected(Change::kReset);
}

// Remove and reset share the selection, the question and the loop, and differ in the statement
// built for each line. A statement that fails adds nothing to the count, and the loop goes on to
// the next line.
void KestSync_Summary::ChangeSelected(Change change) {
  Program& p = program_;
  UiPort& ui = *p.ports.ui;
  if (ListResults.Count() == 0) return;
  const int selected = ListResults.SelectedCount();
  if (selected == 0) return;
  const bool remove = change == Change::kRemove;
  const std::string question = remove ? "Are you sure you want to remove " + FormatWhole(selected) +
                                            " selected item(s) from NEEDS_UPDATING?"
                                      : "Are you sure you want to reset " + FormatWhole(selected) +
                                            " selected item(s) in NEEDS_UPDATING?";
  // Enter alone changes nothing: removed queue rows are changes their targets never get, and
  // reset rows may be a batch another computer's run is working on.
  const std::int32_t style = mb::kYesNo + mb::kQuestion + mb::kDefaultButton2;
  if (ShowMessageBox(p, question, style, p.core.MessageTitle) != mb::kAnswerYes) return;
  ui.SetBusyPointer(true);
  ui.PumpEvents();

  // Positions are looked up because the two lists differ: LOCKED BY is the fourth column in the
  // summary and the fifth in the detail list. The summary has no SID or old key columns, so those
  // positions are -1 and their conditions are left out below.
  const int table_at = ColumnAt(ListResults, "TABLE");
  const int target_at = ColumnAt(ListResults, "TARGET LIB");
  const int locked_by_at = ColumnAt(ListResults, "LOCKED BY");
  const int sid_at = ColumnAt(ListResults, "SID");
  const int old_key_at = ColumnAt(ListResults, "OLD CANDIDATE KEY");
  const int old_foreign_key_at = ColumnAt(ListResults, "OLD FOREIGN KEY");

  // The list may change under us (a refresh), so the lines are taken first.
  std::vector<ListView::Item> lines;
  // At() counts lines from 1, hence the inclusive upper bound.
  for (int i = 1; i <= ListResults.Count(); ++i) {
    if (ListResults.At(i).selected) lines.push_back(ListResults.At(i));
  }

  double changed = 0;
  for (const ListView::Item& line : lines) {
    const std::string table = CellOf(line, table_at);
    const std::string target = CellOf(line, target_at);
    // Without both names the condition would not identify a queue entry, so the line is passed
    // over and not counted.
    if (table.empty() || target.empty()) continue;
    std::string where = " WHERE TABLE_NAME = " + ProtectedLiteral(table) +
                        " AND TARGET_LIBRARY = " + ProtectedLiteral(target);
    std::string sql;
    // For a summary line only the lock owner is added to the condition, so removing a line with a
    // total of 5 deletes the whole group, not one row.
    if (remove) {
      where += " AND " + ShownAs("LOCKED_BY", CellOf(line, locked_by_at));
      if (sid_at >= 0) where += " AND SID = " + FormatWhole(Val(CellOf(line, sid_at)));
      // A detail line stands for the queue rows it shows, old keys included: two changes of
      // one row are two lines, and removing one must not remove the other.
      if (old_key_at >= 0)
        where += " AND " + ShownAs("OLD_CANDIDATE_KEY", CellOf(line, old_key_at));
      if (old_foreign_key_at >= 0) {
        where += " AND " + ShownAs("OLD_FOREIGN_KEY", CellOf(line, old_foreign_key_at));
      }
      sql = "DELETE FROM [OWNER].NEEDS_UPDATING" + where;
    } else {
      if (sid_at >= 0) where += " AND SID = " + FormatWhole(Val(CellOf(line, sid_at)));
      // STATUS goes back to waiting too: a row left locked by a computer that stopped would
      // otherwise stay out of every batch with an empty lock owner.
      sql = "UPDATE [OWNER].NEEDS_UPDATING SET LOCKED_BY = '', RETRY_COUNT = 0, STATUS = 0" + where;
    }
    const std::int32_t rows = RunSQL(p, sql, CopiedValues::kProtected);
    if (p.core.Ended) return;
    // RunSQL gives the rows changed, -1 when none were and 0 when the statement failed.
    if (rows > 0) changed += rows;
    if (fusion::PCDSQL* s = Sql(p)) s->ReleaseResults();
  }

  ShowMessageBox(p,
                 FormatWhole(changed) + (remove ? " row(s) removed from NEEDS_UPDATING"
                                                : " row(s) reset in NEEDS_UPDATING"),
                 mb::kInformation, p.core.MessageTitle);
  // Reads the queue again, so the list matches what is stored. If the last rows were removed,
  // RefreshMe says that there are none and unloads the window.
  RefreshMe();
  ui.SetBusyPointer(false);
}

void KestSync_Summary::Form_Resize() {
  if (WindowState() == 1) return;
  const Rect g = Geometry();
  // The lower bound of 0 keeps a form smaller than its margins from giving negative sizes. At the
  // design height of 4800 the frame is 4400 high and the list 4200.
  const int frame_width = std::max(0, g.width - 120);
  const int frame_height = std::max(0, g.height - 400);
  FrameListResults.SetGeometry(0, 0, frame_width, frame_height);
  // The list's position is relative to the frame: 30 on the left and 60 off the width leave 30 on
  // each side, and 120 above with 200 off the height leaves 80 below.
  ListResults.SetGeometry(30, 120, std::max(0, frame_width - 60), std::max(0, frame_height - 200));
}

}  // namespace kest::ui
