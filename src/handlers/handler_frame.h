#pragma once
// What every table handler shares: the argument check, keeping and putting back the current
// library and the status caption, moving between the source and the target library, reading
// and writing through RunSQL, carrying values into another library's literals, new SYSTEM_IDs,
// the error tail and the end step.
//
// How a handler plugs in:
//  1. Write it as a free function in a unit of its own under handlers/. Give it a member of
//     TableHandlers (queue/table_handlers.h) and one line in HandlerList()
//     (queue/table_handlers.cpp): its name, the table it writes, when the queue processor calls
//     it (for each queued row of the table, in place of the row copier; or once before a batch
//     of the table; or only after a row of another table, which FollowUps in
//     queue/process_table.cpp then names), whether it finds its row under the old key, the
//     tables of the owner whose key its queue rows carry, and the call from the HandlerRow.
//     That line is all the queue processor, every Program and the tests' scripted handlers go
//     by; the build stops when a member has no line. A handler that rebuilds an owner's rows
//     whole names its table in CopyHonoursExclusion (below); the tables its rows refer to by
//     natural key go into HandlerReferences (queue/table_order.cpp).
//  2. Return at once with the failure result when a library name or the key is empty
//     (AnyEmpty): nothing is switched, stored or logged.
//  3. Otherwise make one HandlerCall. It keeps the current library and the caption at once, and
//     its End() must run on every path from there: it makes the kept library current again, logs
//     the end-reconnect message when that fails, puts the caption back and, where the handler
//     does so, serves the event loop once. EndStep says which of these the handler does.
//  4. Connect() to the source, read, Connect() to the target, write. Values read in one library
//     and written into another's quoted literals go through Literal(); number values read in
//     the source go through Number(), others are written with FormatWhole. Every row the
//     handler's rows refer to is found with Resolve() before anything in the target changes. A
//     row the target lacks that is queued for it will arrive: the target stays as it was and
//     the queued row waits for it. One that nothing queued will bring blocks nothing: the rows
//     that refer to it are left out with the handler's own message (Lacks()), the others are
//     written, and what the source no longer holds goes from the target; the run says that the
//     row was copied in part. Statements go through Query(), Value() and Execute(): they send
//     every statement through RunSQL and keep the first statement that did not run as error().
//  5. A statement that did not run, or a lost SQL object, is an unexpected error: stop (no
//     further writes, so nothing is half done that need not be), run the error tail
//     (ReportFailure) and return the failure result through End(). Handlers never raise.
//  6. New SYSTEM_IDs come from NewSystemId(), which logs the failure text with its note when the
//     DM system gives none.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fusion/fusion.h"

namespace kest {
class Program;
}

namespace kest::handlers {

// The two spellings of the connect message that the handlers log with the library's name.
inline constexpr std::string_view kUnableToConnect = "Error: Unable to connect to library ";
inline constexpr std::string_view kUnableToConnectLower = "Error: unable to connect to library ";

// True when any argument is empty: the handler returns its failure result at once.
bool AnyEmpty(std::initializer_list<std::string_view> arguments);

// The columns asked for, of every row a query returned.
using Rows = std::vector<std::vector<std::string>>;
// Columns of one row with their names, in result order.
using NamedValues = std::vector<std::pair<std::string, std::string>>;

// A row of another table that the rows a handler writes refer to, found in the target by its
// natural key.
struct Reference {
  std::string table;   // e.g. "GROUPS"
  std::string column;  // its natural key, e.g. "GROUP_ID"
  std::string name;    // the key as read in the source
};

// Whose status caption a call keeps and puts back.
enum class KeptCaption {
  kMainWindow,  // KestSync.LabelStatus
  kStatusForm,  // the status form's LabelStatus, put back into the main window's
  kNone,
};

// How a handler ends; every step ignores errors.
struct EndStep {
  // Logged with the kept library's name when it cannot be made current again; "" logs nothing.
  std::string_view reconnect_message = kUnableToConnectLower;
  bool separator_first = false;  // a separator line before the reconnection
  bool separator_after_message = false;
  bool message_box = false;  // the message also in a box on the run's path
  bool pump_events = false;  // the event loop served once before returning
};

// Texts of a new SYSTEM_ID.
struct NewKeyTexts {
  // "Obtaining a System_ID for inserting a new " + row kind + " row into library " + library is
  // logged first when a row kind is given.
  std::string row_kind;
  // The first line of the failure text; by default it names the library.
  std::string failure;
};

class HandlerCall {
 public:
  // Keeps the current library and the caption. `name` is the handler's name, the source of the
  // error reports of statements that did not run.
  HandlerCall(Program& p, std::string name, KeptCaption caption = KeptCaption::kMainWindow);
  HandlerCall(const HandlerCall&) = delete;
  HandlerCall& operator=(const HandlerCall&) = delete;

  Program& program() { return p_; }
  const std::string& entry_library() const { return entry_library_; }

  // --- log and status line ----------------------------------------------------------------
  void Log(const std::string& text);
  void Separator();
  void LogWithSeparator(const std::string& text);
  void Status(const std::string& text);
  void StatusWithSeparator(const std::string& text);

  // --- libraries --------------------------------------------------------------------------
  // Makes `library` current. On failure logs `message` + the name (nothing when the message is
  // empty) and returns false.
  bool Connect(const std::string& library, std::string_view message);
  // The name of the current library.
  std::string CurrentLibrary();

  // --- statements -------------------------------------------------------------------------
  // Runs a query and reads `columns` columns of every row it returned, then releases the
  // result. False when the statement did not run (see error()).
  bool Query(const std::string& sql, int columns, Rows& rows);
  // Column 1 of a query's list of rows, each value as read.
  bool List(const std::string& sql, std::vector<std::string>& values);
  // The first `columns` columns of the first row; empty values when it found no row.
  bool Row(const std::string& sql, int columns, std::vector<std::string>& values);
  // Column 1 of the first row ("" when none), e.g. a COUNT(*) or a key look-up.
  bool Value(const std::string& sql, std::string& value);
  // Every column of the first row with its name; none when the query found no row.
  bool NamedRow(const std::string& sql, NamedValues& columns);
  // The SYSTEM_ID (a whole number) of the current library's row of `table` whose natural key
  // `column` is `name`, a value read in another library; "" when there is none.
  bool KeyByName(const std::string& table, const std::string& column, const std::string& name,
                 std::string& id);
  // The SYSTEM_IDs, in the current library (the target), of the rows `references` name, in
  // order, found with one statement per referenced table (and thousand names); "" for a row the
  // target lacks, which the caller leaves out (Lacks) or cannot do without (Missing). False when
  // a statement did not run (see error()) or a library could not be made current, or when a row
  // the target lacks is queued for it in `source`: that row will arrive, and `row` ("FORM_USER
  // row 1174") waits for it (ReportQueuedReference); so too when the target holds one of the
  // keys as the copy of another row whose rename is queued for it (WaitsForRename). Handlers
  // resolve every reference before they change anything, so that a row that waits leaves the
  // target as it was.
  // With `queued`, a row queued for the target fails nothing: it is marked there (its id "")
  // for a caller whose rows another copy brings once it has arrived.
  bool Resolve(const std::string& source, const std::string& row,
               const std::vector<Reference>& references, std::vector<std::string>& ids,
               std::vector<bool>* queued = nullptr);
  // `row` is written without `reference`, which the target lacks for good: the run says that
  // the row was copied in part. `log`: the handler's own messages do not tell of it.
  void Lacks(const std::string& row, const Reference& reference, bool log);
  // `row` is written without `reference`, which the target lacks for good and which the table's
  // rules leave out as normal work: a warning when `log`, and no failure of the pass.
  void LeavesOut(const std::string& row, const Reference& reference, bool log);
  // The target lacks `reference`, without which `row` cannot be written: the row copier's
  // missing-reference error.
  void Missing(const std::string& row, const Reference& reference);
  // The natural keys (`column`, each as MatchKey gives it) of the rows of `table` in `source`
  // that are queued for the current library (the target), which is current again afterwards.
  // False when the question could not be asked.
  bool QueuedRows(const std::string& source, const std::string& table, const std::string& column,
                  std::set<std::string>& keys);
  // Of the trustees of `item` (a lookup entry or a walled item, as "CLIENT target item 20180")
  // that `row` names, the target lacks every one, `lacked`: written without them the item would
  // be open to everyone. Logs the error that names the item, the target and what it lacks; the
  // item keeps its trustees there and the row fails.
  void NoTrusteeLeft(const std::string& row, const std::string& item,
                     const std::vector<Reference>& lacked);
  // `row` waits for `referenced`, a row queued for the target (ReportQueuedReference).
  void Waits(const std::string& row, const std::string& referenced);
  // Whether the row of `table` with the SYSTEM_ID `sid` in `source` is queued for the current
  // library (the target); the target is current again afterwards. False when the question
  // could not be asked.
  bool Queued(const std::string& source, const std::string& table, const std::string& sid,
              bool& queued);
  // The columns of `table` that the current library's KESTSYNC_EXCLUSION leaves out of a copy,
  // upper-cased. False when they could not be read.
  bool ExcludedColumns(const std::string& table, std::set<std::string>& columns);
  // The current library's own values of `columns` in the rows of `table` that `where` selects,
  // each a literal to write back ("NULL" where the row holds NULL), by RowKey of the row's
  // `key_columns`: what an excluded column keeps when the handler writes the row anew. The
  // first row of a key counts.
  bool OwnValues(const std::string& table, const std::vector<std::string>& key_columns,
                 const std::vector<std::string>& columns, const std::string& where,
                 std::map<std::string, std::vector<std::string>>& values);
  // A number column's value read in the source, as a whole number for a statement ("0" when it
  // is empty). False, with the row copier's number error naming `row` and `column`, when it is
  // no number: written, it would become 0, or run as SQL.
  bool Number(const std::string& row, const std::string& column, const std::string& value,
              std::string& number);
  // Runs a write and releases its result; `rows_affected` receives the rows it changed.
  bool Execute(const std::string& sql, std::int32_t* rows_affected = nullptr);

  // A value read in one library, ready to stand between apostrophes in a statement for another
  // library: trimmed, apostrophes doubled (ResolveQuotes), and kept from RunSQL's rewriting so
  // that it arrives exactly as read.
  std::string Literal(const std::string& value);

  // A new SYSTEM_ID of the current library for a row to insert into `library`; 0 (with the
  // failure text and its note logged) when the DM system gives none.
  std::int32_t NewSystemId(const std::string& library, const NewKeyTexts& texts);

  // --- failures ---------------------------------------------------------------------------
  // The first statement that did not run in this call (or the lost SQL object).
  const fusion::CallError& error() const { return error_; }
  bool Failed() const { return error_.Failed(); }
  // The error report of error() (ReportError).
  void ReportFailure();

  // --- the end ----------------------------------------------------------------------------
  void End(const EndStep& how);

 private:
  bool Ran(const std::string& sql);

  Program& p_;
  std::string name_;
  KeptCaption caption_kind_;
  std::string entry_library_;
  std::string entry_caption_;
  fusion::CallError error_;
};

// The SYSTEM_ID text a queued key stands for: its numeric value written as a whole number.
std::string WholeKey(std::string_view text);

// A natural key as the libraries compare it: without regard to case or trailing blanks.
std::string MatchKey(const std::string& name);

// A row's key as OwnValues gives it: the values joined by a tab, numbers as whole numbers, texts
// as the libraries compare them (without regard to case or trailing blanks).
std::string RowKey(const std::vector<std::string>& values);

// Whether a table or column name read from a library may stand bare in a statement: letters,
// digits and underscores only.
bool IsPlainName(std::string_view name);

// Whether a copy of `table` leaves `column` (both upper-case) to the target when
// KESTSYNC_EXCLUSION names it. The row copier and the whole-table copy do for every column; a
// handler that rebuilds an owner's rows cannot leave out the columns that make its rows, and
// some handlers none.
bool CopyHonoursExclusion(const std::string& table, const std::string& column);

}  // namespace kest::handlers
