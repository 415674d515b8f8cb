// The pending-rows window on the embedded installation: what it lists in either mode, what Remove
// and Reset Lock change (only the lines chosen, after a Yes), sorting, keys, and the main
// window's command that opens it.

#include "ui/dialogs/kest_sync_summary.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "embedded_windows.h"
#include "ui/key_codes.h"

namespace kest::ui {
namespace {

using testing::EmbeddedWindows;

// Runs the pending-rows window against an embedded database and checks three things: the lines
// shown, the prompts asked and the rows left in the table. Queue inserts rows into LONDON's
// NEEDS_UPDATING, Open shows the window in summary or detail mode, and the tests then call the
// menu, key and mouse handlers. An answer must be pushed before the call that asks for it. Prompts
// returns the messages gathered so far and empties them, so tests call it between steps to see
// just what the next step asks. A derived fixture covers the main window's command that opens the
// same window.
class PendingRows : public EmbeddedWindows {
 protected:
  PendingRows() : w(p.KestSync_Summary) {}

  // One queue row of LONDON; a text given as "NULL" is stored as NULL.
  void Queue(const std::string& table, int sid, const std::string& target,
             const std::string& locked_by = "NULL", int status = 0, int retry_count = 0,
             const std::string& old_key = "NULL") {
    // Builds an SQL literal by doubling the quotes, so O'HARA's PC becomes 'O''HARA''s PC'. NULL
    // goes in unquoted, which keeps it distinct from the empty string ''.
    const auto text = [](const std::string& v) {
      return v == "NULL" ? v : "'" + ReplaceAll(v, "'", "''") + "'";
    };
    // A fatal assertion returns from this helper alone, not from the test that called it, and
    // gtest allows it here because the function returns void.
    ASSERT_GT(e.inst.Exec("LONDON",
                          "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                          "LOCKED_BY, STATUS, RETRY_COUNT, OLD_CANDIDATE_KEY) VALUES (" +
                              text(table) + ", " + std::to_string(sid) + ", " + text(target) +
                              ", " + text(locked_by) + ", " + std::to_string(status) + ", " +
                              std::to_string(retry_count) + ", " + text(old_key) + ")"),
              0)
        << e.inst.last_error();
  }
  // Opens the window, answering the detail question.
  void Open(bool detail) {
    // Pushed first because Show asks the question before it returns.
    e.ui.answers.push_back(detail ? mb::kAnswerYes : mb::kAnswerNo);
    w.Show();
  }
  // Joins the cells of a line with "|", so an empty last cell shows as a trailing bar.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 1; i <= w.ListResults.Count(); ++i) {
      std::string line = w.ListResults.At(i).text;
      for (const auto& s : w.ListResults.At(i).sub_items) line += "|" + s;
      lines.push_back(line);
    }
    return lines;
  }
  void Select(std::initializer_list<int> indexes) {
    for (int i : indexes) w.ListResults.SetSelected(i, true);
  }
  int QueueCount() {
    return std::stoi(e.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"));
  }

  KestSync_Summary& w;
};

TEST_F(PendingRows, AnEmptyQueueIsReportedForTheLibraryAndTheWindowNeverOpens) {
  Open(false);
  EXPECT_EQ(Prompts(), (std::vector<std::string>{
                           "Do you want detail information on the pending rows?",
                           "There are no rows to display in the NEEDS_UPDATING table in library "
                           "LONDON"}));
  // The window is not merely hidden: it is not left loaded either, so the next Show starts afresh.
  EXPECT_FALSE(w.Loaded());
  EXPECT_FALSE(w.Visible());
}

TEST_F(PendingRows, AQueueThatCannotBeReadIsNotCalledEmpty) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK");
  // One row is queued, so the message for an empty queue would be false here. The failed read has
  // to be told apart from a read that finds nothing.
  e.faults().fail_matching = "FROM DOCSADM.NEEDS_UPDATING";
  Open(false);
  const auto prompts = Prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[1],
            "Error: Unable to read the pending rows of NEEDS_UPDATING in library LONDON");
  EXPECT_FALSE(w.Visible());
  EXPECT_NE(e.Log().find("Unable to read the pending rows of NEEDS_UPDATING in library LONDON"),
            std::string::npos);
}

TEST_F(PendingRows, TheSummaryGroupsByTableTargetAndLockOwner) {
  // Written in lower case to show that the list gives both names in upper case. SID 4 has the same
  // table and target but is locked by WS2, so it gets a line of its own instead of raising this
  // group to 4.
  for (int sid : {1, 2, 3}) Queue("DOCSADM.people", sid, "newyork");
  Queue("DOCSADM.PEOPLE", 4, "NEWYORK", "WS2", 1);
  Queue("DOCSADM.GROUPS", 5, "SYDNEY", "");
  Queue("", 6, "SYDNEY");  // a row without a table is not listed, nor counted here
  Open(false);
  EXPECT_TRUE(w.SummaryMode);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Geometry().width, KestSync_Summary::kSummaryWidth);
  std::vector<std::string> headers;
  for (const auto& h : w.ListResults.ColumnHeaders()) {
    headers.push_back(h.text);
    EXPECT_EQ(h.width, 1900);
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"TABLE", "TARGET LIB", "TOTAL", "LOCKED BY"}));
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"DOCSADM.GROUPS|SYDNEY|1|", "DOCSADM.PEOPLE|NEWYORK|3|",
                                      "DOCSADM.PEOPLE|NEWYORK|1|WS2"}));
  // The listed lines add up to 1 + 3 + 1 = 5; the sixth row has no table and is left out.
  EXPECT_EQ(w.Caption(), "Summary of pending rows (total: 5)");
  EXPECT_FALSE(w.ListResults.CheckBoxes());
  EXPECT_TRUE(w.ListResults.MultiSelect());
}

TEST_F(PendingRows, TheDetailListsEveryRowAndCountsThoseWithoutATable) {
  Queue("DOCSADM.PEOPLE", 7, "NEWYORK", "WS2", 1, 2, "OLDNAME");
  Queue("", 8, "SYDNEY");
  Open(true);
  EXPECT_FALSE(w.SummaryMode);
  EXPECT_EQ(w.Geometry().width, KestSync_Summary::kDetailWidth);
  EXPECT_EQ(w.ListResults.ColumnHeaders().size(), 7u);
  // Headers count the item's text as column 0, so header 5 belongs to sub_items[4]. Tests that
  // read sub_items rely on this shift of one.
  EXPECT_EQ(w.ListResults.ColumnHeaders()[5].text, "OLD CANDIDATE KEY");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"DOCSADM.PEOPLE|NEWYORK|7|2|WS2|OLDNAME|"}));
  // Two rows are queued but one is listed: unlike the summary's, this total includes the row
  // without a table.
  EXPECT_EQ(w.Caption(), "Pending rows (total: 2)");
}

TEST_F(PendingRows, RemoveTakesExactlyTheChosenSummaryLinesAfterAYes) {
  for (int sid = 1; sid <= 5; ++sid) Queue("DOCSADM.PEOPLE", sid, "NEWYORK");
  Queue("DOCSADM.GROUPS", 6, "NEWYORK", "WS2", 1);
  Queue("DOCSADM.GROUPS", 7, "SYDNEY", "");
  Queue("DOCSADM.GROUPS", 8, "SYDNEY");  // NULL and '' show alike: one choice takes both
  Queue("DOCSADM.CLIENT", 9, "SYDNEY");  // not chosen
  Open(false);
  // The two equal GROUPS|SYDNEY lines are the rows with '' and with NULL as lock owner, which the
  // summary groups apart although they look the same.
  ASSERT_EQ(Lines(),
            (std::vector<std::string>{"DOCSADM.CLIENT|SYDNEY|1|", "DOCSADM.GROUPS|NEWYORK|1|WS2",
                                      "DOCSADM.GROUPS|SYDNEY|1|", "DOCSADM.GROUPS|SYDNEY|1|",
                                      "DOCSADM.PEOPLE|NEWYORK|5|"}));
  // Drops the prompts from opening, so that boxes[0] below is the Remove question.
  Prompts();

  // No: nothing goes. No is also the answer Enter gives: removed rows are changes lost.
  Select({2, 3, 5});
  e.ui.answers.push_back(mb::kAnswerNo);
  w.MNRemove_Click();
  ASSERT_EQ(e.ui.boxes.size(), 1u);
  EXPECT_EQ(e.ui.boxes[0].style, mb::kYesNo + mb::kQuestion + mb::kDefaultButton2);
  EXPECT_EQ(Prompts(),
            (std::vector<std::string>{"Are you sure you want to remove 3 selected item(s) from "
                                      "NEEDS_UPDATING?"}));
  EXPECT_EQ(QueueCount(), 9);

  e.ui.answers.push_back(mb::kAnswerYes);
  // Nothing is selected again in between: the selection outlives the No, and the question names
  // the same 3 items.
  w.MNRemove_Click();
  EXPECT_EQ(Prompts(),
            (std::vector<std::string>{"Are you sure you want to remove 3 selected item(s) from "
                                      "NEEDS_UPDATING?",
                                      "8 row(s) removed from NEEDS_UPDATING"}));
  EXPECT_EQ(e.inst.Rows("LONDON", "SELECT TABLE_NAME, SID FROM DOCSADM.NEEDS_UPDATING"),
            (std::vector<std::vector<std::string>>{{"DOCSADM.CLIENT", "9"}}));
  // The list is read again, unselected.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"DOCSADM.CLIENT|SYDNEY|1|"}));
  EXPECT_EQ(w.ListResults.SelectedCount(), 0);
}

TEST_F(PendingRows, RemovingADetailLineLeavesTheOtherChangesOfTheSameRow) {
  // Two changes of one group queued for NEWYORK: a rename and a later edit, with awkward
  // values that must reach the statement as they are.
  Queue("DOCSADM.GROUPS", 20, "NEWYORK", "O'HARA's PC", 1, 0, "LITIGATION [OWNER] 'A'");
  // Matches the row above in table, SID, target, lock owner, status and retry count. The old key
  // alone tells the two apart, so the delete has to compare it.
  Queue("DOCSADM.GROUPS", 20, "NEWYORK", "O'HARA's PC", 1, 0, "");
  Queue("DOCSADM.GROUPS", 20, "SYDNEY", "O'HARA's PC", 1);
  Open(true);
  ASSERT_EQ(w.ListResults.Count(), 3);
  // Looked up by its old key, because the two NEWYORK lines agree in the other cells and their
  // order is not what this test is about.
  int renamed = 0;
  for (int i = 1; i <= 3; ++i) {
    if (w.ListResults.At(i).sub_items[4] == "LITIGATION [OWNER] 'A'") renamed = i;
  }
  ASSERT_GT(renamed, 0);
  Select({renamed});
  e.ui.answers.push_back(mb::kAnswerYes);
  w.MNRemove_Click();
  EXPECT_EQ(Prompts().back(), "1 row(s) removed from NEEDS_UPDATING");
  // The empty key left for NEWYORK was stored as '' and the one for SYDNEY as NULL; both read back
  // as an empty string here.
  EXPECT_EQ(e.inst.Rows("LONDON",
                        "SELECT TARGET_LIBRARY, OLD_CANDIDATE_KEY FROM DOCSADM.NEEDS_UPDATING "
                        "ORDER BY TARGET_LIBRARY"),
            (std::vector<std::vector<std::string>>{{"NEWYORK", ""}, {"SYDNEY", ""}}));
}

TEST_F(PendingRows, ResetLockMakesTheLinesRowsWaitAgainWhoeverHeldThem) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK", "WS2", 1, 3);
  Queue("DOCSADM.PEOPLE", 2, "NEWYORK", "WS3", 1, 1);
  Queue("DOCSADM.PEOPLE", 3, "SYDNEY", "WS2", 1, 2);  // another target: untouched
  Open(false);
  // Fixes which line is chosen below: the NEWYORK rows held by WS2, with WS3's row on a line of
  // its own.
  ASSERT_EQ(Lines()[0], "DOCSADM.PEOPLE|NEWYORK|1|WS2");
  Prompts();
  Select({1});
  // The rows may be a live batch of another computer: No is the answer Enter gives, and it
  // changes nothing.
  e.ui.answers.push_back(mb::kAnswerNo);
  w.MNReset_Click();
  ASSERT_EQ(e.ui.boxes.size(), 1u);
  EXPECT_EQ(e.ui.boxes[0].style, mb::kYesNo + mb::kQuestion + mb::kDefaultButton2);
  // All three rows are still locked after the No.
  EXPECT_EQ(e.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE STATUS = 1"),
            "3");
  e.ui.answers.push_back(mb::kAnswerYes);
  w.MNReset_Click();
  // One line is chosen but two rows are reset. The reset goes by table and target and ignores the
  // lock owner, so WS3's row is released along with WS2's.
  EXPECT_EQ(Prompts(),
            (std::vector<std::string>{"Are you sure you want to reset 1 selected item(s) in "
                                      "NEEDS_UPDATING?",
                                      "Are you sure you want to reset 1 selected item(s) in "
                                      "NEEDS_UPDATING?",
                                      "2 row(s) reset in NEEDS_UPDATING"}));
  // A reset clears the status, the lock owner and the retry count together. Row 3 keeps its values
  // because its target is SYDNEY.
  EXPECT_EQ(e.inst.Rows("LONDON",
                        "SELECT SID, STATUS, LOCKED_BY, RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING "
                        "ORDER BY SID"),
            (std::vector<std::vector<std::string>>{
                {"1", "0", "", "0"}, {"2", "0", "", "0"}, {"3", "1", "WS2", "2"}}));
  // With the lock owners gone, the two NEWYORK lines fall into one group of 2.
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"DOCSADM.PEOPLE|NEWYORK|2|", "DOCSADM.PEOPLE|SYDNEY|1|WS2"}));
}

TEST_F(PendingRows, RemovingTheLastRowsClosesTheWindow) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK");
  Open(true);
  Prompts();
  w.MNSelectAll_Click();
  e.ui.answers.push_back(mb::kAnswerYes);
  w.MNRemove_Click();
  // Reading the list again after the removal finds nothing, so the message known from opening on
  // an empty queue comes last and the window closes.
  EXPECT_EQ(Prompts().back(),
            "There are no rows to display in the NEEDS_UPDATING table in library LONDON");
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.Loaded());
}

TEST_F(PendingRows, NothingIsAskedWithoutASelectionAndSelectAllTogglesEveryLine) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK");
  Queue("DOCSADM.PEOPLE", 2, "SYDNEY");
  Open(true);
  Prompts();
  w.MNRemove_Click();
  w.MNReset_Click();
  // Neither command prompts without a selection, so no answer had to be pushed.
  EXPECT_TRUE(Prompts().empty());
  w.MNSelectAll_Click();
  EXPECT_EQ(w.ListResults.SelectedCount(), 2);
  w.MNDeselectAll_Click();
  EXPECT_EQ(w.ListResults.SelectedCount(), 0);
}

// The list's view is told of a refresh a handful of times, not once per row: with thousands of
// queued rows it once spent minutes redrawing the list row by row.
TEST_F(PendingRows, ALongQueueReachesTheListInOnePiece) {
  // One recursive statement makes all 10000 rows, and the returned count confirms them before
  // anything is measured.
  ASSERT_EQ(e.inst.Exec("LONDON",
                        "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                        "STATUS, RETRY_COUNT) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
                        "+ 1 FROM n WHERE i < 10000) SELECT 'DOCSADM.GROUPS', i, 'SYDNEY', 0, 0 "
                        "FROM n"),
            10000);
  int told = 0;
  w.ListResults.OnChanged([&told] { ++told; });
  Open(true);
  EXPECT_EQ(w.ListResults.Count(), 10000);
  EXPECT_EQ(w.Caption(), "Pending rows (total: 10000)");
  // In detail mode this cell is the SID. Finding 10000 in the last line shows numeric order, since
  // as text 9999 would come last.
  EXPECT_EQ(w.ListResults.At(10000).sub_items[1], "10000");
  // A loose bound: it leaves open how a refresh is split into notifications, but one per row would
  // give thousands.
  EXPECT_LT(told, 20);
  told = 0;
  w.MNSelectAll_Click();
  EXPECT_EQ(w.ListResults.SelectedCount(), 10000);
  w.Form_KeyDown(keys::kF1 + 4, 0);  // F5
  EXPECT_EQ(w.ListResults.Count(), 10000);
  EXPECT_LT(told, 20);
  // The callback refers to a local variable, while the window lives until the fixture is
  // destroyed, so it must be removed before the test body ends.
  w.ListResults.OnChanged(nullptr);
}

TEST_F(PendingRows, HeaderClicksSortAsTextTogglingOnTheSameHeader) {
  // The totals 10, 9 and 1 are chosen because they sort differently as text and as numbers.
  for (int sid = 1; sid <= 10; ++sid) Queue("DOCSADM.PEOPLE", sid, "NEWYORK");
  for (int sid = 11; sid <= 19; ++sid) Queue("DOCSADM.GROUPS", sid, "NEWYORK");
  Queue("DOCSADM.CLIENT", 20, "SYDNEY");
  Open(false);
  const auto totals = [&] {
    std::vector<std::string> t;
    for (int i = 1; i <= w.ListResults.Count(); ++i) t.push_back(w.ListResults.At(i).sub_items[1]);
    return t;
  };
  EXPECT_EQ(totals(), (std::vector<std::string>{"1", "9", "10"}));  // the statement's order
  // Header clicks count from 1, so 3 is TOTAL, the cell that totals reads as sub_items[1].
  w.ListResults_ColumnClick(3);
  EXPECT_EQ(totals(), (std::vector<std::string>{"1", "10", "9"}));  // text: "10" before "9"
  EXPECT_EQ(w.SortColumn, "TOTAL");
  w.ListResults_ColumnClick(3);
  // Descending as text: "9" comes before "10" because the first characters are compared first.
  EXPECT_EQ(totals(), (std::vector<std::string>{"9", "10", "1"}));
  EXPECT_EQ(w.SortOrder, 1);
  w.ListResults_ColumnClick(2);  // another header: ascending
  // The order was 1 after the second click on TOTAL. A new header starts again at 0 instead of
  // flipping it.
  EXPECT_EQ(w.SortOrder, 0);
  EXPECT_EQ(w.ListResults.At(3).sub_items[0], "SYDNEY");
  // F5 reads the queue again and shows it unsorted.
  w.Form_KeyDown(116, keys::kShiftMask);
  // The key pressed is 116, the same as keys::kF1 + 4, and holding Shift does not stop the
  // refresh.
  EXPECT_FALSE(w.ListResults.Sorted());
  EXPECT_EQ(totals(), (std::vector<std::string>{"1", "9", "10"}));
}

TEST_F(PendingRows, DeleteAsksToRemoveAndTheContextMenuNeedsRows) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK");
  Open(true);
  Prompts();
  std::vector<std::string> popped;
  w.OnPopupMenu([&](MenuItem& menu) { popped.push_back(menu.Caption()); });

  w.ListResults_MouseUp(keys::kRightButton, 0, 10, 10);
  EXPECT_EQ(popped, (std::vector<std::string>{"Main"}));
  // With rows but no selection the menu still appears, with Remove switched off. Reset stays
  // enabled, yet does nothing until a line is selected.
  EXPECT_FALSE(w.MNRemove.Enabled());
  EXPECT_TRUE(w.MNReset.Enabled());

  Select({1});
  w.ListResults_MouseUp(keys::kLeftButton, 0, 10, 10);
  EXPECT_EQ(popped.size(), 1u);
  w.ListResults_MouseUp(keys::kRightButton, 0, 10, 10);
  EXPECT_TRUE(w.MNRemove.Enabled());

  w.ListResults_KeyDown(keys::kDelete, keys::kShiftMask);
  // A line is selected at this point, so it is the Shift key that keeps Delete from asking.
  EXPECT_TRUE(Prompts().empty());
  // Delete works whatever the menu item's state.
  w.MNRemove.SetEnabled(false);
  e.ui.answers.push_back(mb::kAnswerNo);
  w.ListResults_KeyDown(keys::kDelete, 0);
  EXPECT_EQ(Prompts(),
            (std::vector<std::string>{"Are you sure you want to remove 1 selected item(s) from "
                                      "NEEDS_UPDATING?"}));

  // An empty list shows no menu.
  w.ListResults.Clear();
  w.ListResults_MouseUp(keys::kRightButton, 0, 10, 10);
  // Still the two right clicks made while the list had a row.
  EXPECT_EQ(popped.size(), 2u);
}

TEST_F(PendingRows, ResizingFitsTheFrameAndTheListToTheWindow) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK");
  Open(false);
  w.SetGeometry(0, 0, 9000, 6000);
  w.Form_Resize();
  // The frame is the window less fixed margins: 9000 - 120 = 8880 wide and 6000 - 400 = 5600 high.
  EXPECT_EQ(w.FrameListResults.Geometry().width, 8880);
  EXPECT_EQ(w.FrameListResults.Geometry().height, 5600);
  const auto& list = w.ListResults.Geometry();
  EXPECT_EQ(list.left, 30);
  EXPECT_EQ(list.top, 120);
  // Inside the frame the list keeps 30 on either side, 8880 - 60 = 8820, and gives up 200 of the
  // height, 5600 - 200 = 5400.
  EXPECT_EQ(list.width, 8820);
  EXPECT_EQ(list.height, 5400);
  w.SetWindowState(1);  // minimised: no usable size
  w.SetGeometry(0, 0, 0, 0);
  w.Form_Resize();
  // The earlier width stays. Computed from a width of 0 it would have been negative.
  EXPECT_EQ(w.FrameListResults.Geometry().width, 8880);
}

// --- the main window's command ---------------------------------------------------------------

class DisplayPendingRows : public PendingRows {
 protected:
  // SYDNEY is made the current library so that a switch to the chosen one, and the return from it,
  // can be seen. The check is an EXPECT because gtest's fatal assertions cannot be used in a
  // constructor.
  DisplayPendingRows() {
    EXPECT_TRUE(ConnectLibrary(p, "SYDNEY"));
    p.KestSync.LabelStatus.SetCaption("Waiting for user input");
  }
};

TEST_F(DisplayPendingRows, ShowsTheChosenLibrarysQueueModallyThenPutsEverythingBack) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK");
  e.inst.chooser.answer = "LONDON";
  std::string current_while_open;
  std::string status_while_open;
  // Runs in place of the modal display. It records what holds while the window is open, then
  // unloads it as the user would by closing it.
  w.OnShowModal([&] {
    current_while_open = CurrentLibraryName(p);
    status_while_open = p.KestSync.LabelStatus.Caption();
    w.Unload();
  });
  // Answers the detail question with No, so the window opens as a summary.
  e.ui.answers.push_back(mb::kAnswerNo);
  p.KestSync.MNDisplayPendingRows_Click();
  EXPECT_EQ(current_while_open, "LONDON");
  EXPECT_EQ(status_while_open, "Displaying Pending Rows...");
  // The library and the status text must both return to what the fixture set, and the busy pointer
  // must be off again.
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Waiting for user input");
  EXPECT_FALSE(e.ui.busy);
}

TEST_F(DisplayPendingRows, CancelledOrWithoutAQueueNothingOpens) {
  // No value in the chooser means the user cancelled: nothing is asked and the current library
  // stays.
  e.inst.chooser.answer.reset();
  p.KestSync.MNDisplayPendingRows_Click();
  EXPECT_TRUE(Prompts().empty());
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");

  e.inst.chooser.answer = "NEWYORK";
  p.KestSync.MNDisplayPendingRows_Click();
  // NEWYORK can be connected to but has no queue, so the command reports that instead of opening,
  // and then goes back to SYDNEY.
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"KestSync is not setup in NEWYORK."}));
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Waiting for user input");
}

TEST_F(DisplayPendingRows, ALibraryThatWillNotConnectIsReported) {
  // Makes connecting to NEWYORK fail, which must give a different message from a library that
  // connects but is not set up.
  e.faults().fail_activate.insert("NEWYORK");
  e.inst.chooser.answer = "NEWYORK";
  p.KestSync.MNDisplayPendingRows_Click();
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"Error: Unable to connect to library NEWYORK"}));
  EXPECT_FALSE(w.Loaded());
  // A failed switch must not leave the program without its former library.
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
}

}  // namespace
}  // namespace kest::ui
