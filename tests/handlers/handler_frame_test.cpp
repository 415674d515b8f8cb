// The frame every table handler runs in: what it keeps and puts back, its statements, the values
// it carries into another library, new keys, and the end step with its variants.

#include "handlers/handler_frame.h"

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

using handlers::EndStep;
using handlers::HandlerCall;
using handlers::KeptCaption;
using handlers::Rows;

// Adds nothing to the fixture and gives these tests a suite name of their own.
class HandlerFrameTest : public HandlerTest {};

TEST_F(HandlerFrameTest, EmptyArgumentsAreFoundWhereverTheyStand) {
  EXPECT_FALSE(handlers::AnyEmpty({"LONDON", "NEWYORK", "42"}));
  EXPECT_TRUE(handlers::AnyEmpty({"", "NEWYORK", "42"}));
  EXPECT_TRUE(handlers::AnyEmpty({"LONDON", "NEWYORK", ""}));
  // A key loses its blanks, leading zeros and fraction, so " 0042.4" becomes "42". A text that is
  // no number becomes "0" and not an empty key.
  EXPECT_EQ(handlers::WholeKey(" 0042.4"), "42");
  EXPECT_EQ(handlers::WholeKey("x"), "0");
}

TEST_F(HandlerFrameTest, TheLibraryAndTheCaptionOfEntryAreBackAtTheEnd) {
  struct Case {
    KeptCaption kept;
    std::function<void()> set_caption;
    std::string main_caption_after;
  };
  ui::Label other_status;
  // Each case sets its captions through a lambda run inside the loop, because the cases share the
  // same labels and would otherwise overwrite one another.
  const std::vector<Case> cases = {
      {KeptCaption::kMainWindow, [&] { p.KestSync.LabelStatus.SetCaption("Before"); }, "Before"},
      // The status form's caption goes back into the main window's.
      {KeptCaption::kStatusForm,
       [&] {
         SetStatusForm(p, p.KestSplash, other_status);
         other_status.SetCaption("On the splash");
       },
       "On the splash"},
      {KeptCaption::kNone, [&] { p.KestSync.LabelStatus.SetCaption("Before"); }, "Handler text"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
    c.set_caption();
    {
      // The call is built while the case's own status label is still in force, and only then does
      // the main window's label take over. "On the splash" can therefore reach the main window
      // only because the call kept it.
      HandlerCall call(p, "Test", c.kept);
      SetStatusForm(p, p.KestSync, p.KestSync.LabelStatus);
      ASSERT_TRUE(call.Connect("NEWYORK", handlers::kUnableToConnect));
      // Overwrites the caption, so that putting it back can be told from leaving it alone: with
      // kNone this text is still there at the end.
      call.Status("Handler text");
      EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Handler text");
      call.End({});
    }
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
    EXPECT_EQ(p.KestSync.LabelStatus.Caption(), c.main_caption_after);
  }
}

TEST_F(HandlerFrameTest, AnEndThatCannotReconnectSaysSoAsTheHandlerDoes) {
  struct Case {
    const char* name;
    EndStep how;
    bool loop;
    std::string command_line;
    const char* message;  // nullptr: none
    bool box;
    int pumps;
  };
  const char* lower = "Error: unable to connect to library SYDNEY";
  const char* upper = "Error: Unable to connect to library SYDNEY";
  // The braces of EndStep begin with the message and the separator written before it, and end with
  // the flag for the event loop, which costs one pump. The third and fourth flags are set together
  // in the three box cases. An empty message silences the end, while an empty pair of braces gives
  // the lower-case text.
  const std::vector<Case> cases = {
      {"the frame's own", {}, false, "", lower, false, 0},
      {"capitalised, with the event loop",
       {handlers::kUnableToConnect, false, false, false, true},
       false,
       "",
       upper,
       false,
       1},
      {"silent", {"", false, false, false, false}, false, "", nullptr, false, 0},
      {"separator first", {handlers::kUnableToConnectLower, true}, false, "", lower, false, 0},
      {"with a box",
       {handlers::kUnableToConnectLower, false, true, true, true},
       false,
       "",
       lower,
       true,
       1},
      {"no box while looping",
       {handlers::kUnableToConnectLower, false, true, true},
       true,
       "",
       lower,
       false,
       0},
      {"no box with a command line",
       {handlers::kUnableToConnectLower, false, true, true},
       false,
       "/G",
       lower,
       false,
       0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
    p.KestSync.CheckLoop.SetValue(c.loop ? 1 : 0);
    p.core.CommandLine = c.command_line;
    rig.ui.boxes.clear();
    p.KestSync.LabelStatus.SetCaption("Before");
    // The log grows from case to case, so each case compares counts before and after.
    const int lower_before = CountLogged(lower), upper_before = CountLogged(upper);
    {
      HandlerCall call(p, "Test");
      ASSERT_TRUE(call.Connect("NEWYORK", handlers::kUnableToConnect));
      call.Status("Working");
      // Set after NEWYORK has been reached, so that only the way back to SYDNEY fails. It has to
      // be cleared again before the next round, which starts by connecting to SYDNEY.
      dm.faults().fail_activate = {"SYDNEY"};
      // A marker unique to the case. LogFrom starts at it, which makes element 1 the first line
      // that End itself wrote.
      call.Log(std::string("End of ") + c.name);
      const int pumps = rig.ui.pumps;
      call.End(c.how);
      EXPECT_EQ(rig.ui.pumps - pumps, c.pumps) << c.name;
      dm.faults().fail_activate.clear();
    }
    // This compares pointers and not texts. It works because the table stores the variables lower
    // and upper themselves, so a new case must use them too and not repeat the literal.
    EXPECT_EQ(CountLogged(lower) - lower_before, c.message == lower ? 1 : 0) << c.name;
    EXPECT_EQ(CountLogged(upper) - upper_before, c.message == upper ? 1 : 0) << c.name;
    const auto from_end = LogFrom(std::string("End of ") + c.name);
    // Even the silent case logs something after the marker, so there is an element 1 to look at.
    ASSERT_GE(from_end.size(), 2u) << c.name;
    EXPECT_EQ(from_end[1] == LogSeparator, c.how.separator_first) << c.name;
    // The guard is needed for the silent case: LogFrom takes a std::string, which must not be
    // built from a null pointer.
    if (c.message != nullptr) {
      const auto from_message = LogFrom(c.message);
      ASSERT_GE(from_message.size(), 1u) << c.name;
      EXPECT_EQ(from_message.size() > 1 && from_message[1] == LogSeparator,
                c.how.separator_after_message)
          << c.name;
    }
    ASSERT_EQ(rig.ui.boxes.size(), c.box ? 1u : 0u) << c.name;
    if (c.box) {
      EXPECT_EQ(rig.ui.boxes[0].prompt, lower);
      EXPECT_EQ(rig.ui.boxes[0].style, 48);
      EXPECT_EQ(rig.ui.boxes[0].title, p.core.MessageTitle);
    }
    // The caption comes back even though the library could not be made current again.
    EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before") << c.name;
  }
}

TEST_F(HandlerFrameTest, ALibraryThatCannotBeMadeCurrentIsNamed) {
  HandlerCall call(p, "Test");
  EXPECT_FALSE(call.Connect("NOWHERE", handlers::kUnableToConnect));
  EXPECT_TRUE(Logged("Error: Unable to connect to library NOWHERE"));
  // With an empty message the connection still fails, but neither spelling of the error is logged.
  EXPECT_FALSE(call.Connect("ELSEWHERE", ""));
  EXPECT_FALSE(Logged("Error: Unable to connect to library ELSEWHERE"));
  EXPECT_FALSE(Logged("Error: unable to connect to library ELSEWHERE"));
  // Two failed connections do not disturb the way back: the call ends in LONDON, where it began.
  call.End({});
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

TEST_F(HandlerFrameTest, StatementsAreReadAndAFailedOneIsKeptForTheReport) {
  HandlerCall call(p, "SyncTest");
  Rows rows;
  ASSERT_TRUE(call.Query(
      "SELECT USER_ID, DISABLED FROM [OWNER].PEOPLE WHERE USER_ID IN ('ADMIN', 'JSMITH') ORDER "
      "BY USER_ID",
      2, rows));
  EXPECT_EQ(rows, (Rows{{"ADMIN", "N"}, {"JSMITH", "N"}}));
  std::vector<std::string> row;
  // When no row is found, Row still succeeds and gives as many empty texts as columns were asked
  // for, here two. A caller cannot tell that from a row of empty values.
  ASSERT_TRUE(
      call.Row("SELECT USER_ID, FULL_NAME FROM [OWNER].PEOPLE WHERE USER_ID = 'NOBODY'", 2, row));
  EXPECT_EQ(row, (std::vector<std::string>{"", ""}));
  std::string count;
  ASSERT_TRUE(call.Value("SELECT COUNT(*) FROM [OWNER].PEOPLE", count));
  EXPECT_EQ(count, "4");
  handlers::NamedValues named;
  ASSERT_TRUE(call.NamedRow(
      "SELECT USER_ID, FULL_NAME FROM [OWNER].PEOPLE WHERE USER_ID = 'MOREILLY'", named));
  EXPECT_EQ(named,
            (handlers::NamedValues{{"USER_ID", "MOREILLY"}, {"FULL_NAME", "Mary O'Reilly"}}));
  // The same variable is reused on purpose: without a row NamedRow must empty it, or Mary
  // O'Reilly's values would pass for the result.
  ASSERT_TRUE(call.NamedRow("SELECT USER_ID FROM [OWNER].PEOPLE WHERE USER_ID = 'NOBODY'", named));
  EXPECT_TRUE(named.empty());
  // A natural key read in one library finds its row in another, apostrophes and all.
  std::string id;
  ASSERT_TRUE(call.KeyByName("CLIENT", "CLIENT_ID", "C002", id));
  EXPECT_EQ(id, Value("LONDON", "SELECT SYSTEM_ID FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C002'"));
  // The apostrophe in O'B must be escaped by KeyByName itself, which is given the plain value. A
  // name without a row gives an empty key and still counts as success.
  Exec("LONDON", "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (00042, 'O''B')");
  ASSERT_TRUE(call.KeyByName("CLIENT", "CLIENT_ID", "O'B", id));
  EXPECT_EQ(id, "42");
  ASSERT_TRUE(call.KeyByName("CLIENT", "CLIENT_ID", "NOBODY", id));
  EXPECT_EQ(id, "");
  // Starts at -7, so that a written 0 differs from a variable that was not touched. Changing no
  // row is not a failure.
  std::int32_t changed = -7;
  ASSERT_TRUE(
      call.Execute("UPDATE [OWNER].PEOPLE SET PHONE = '1' WHERE USER_ID = 'NOBODY'", &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(call.Failed());

  dm.faults().fail_matching = "SELECT GROUP_ID";
  // The old entry must be gone after the failed read, so that a caller cannot go on with stale
  // values.
  std::vector<std::string> values = {"stale"};
  EXPECT_FALSE(call.List("SELECT GROUP_ID FROM [OWNER].GROUPS", values));
  EXPECT_TRUE(values.empty());
  ASSERT_TRUE(call.Failed());
  // A copy, because the check below compares it with the error the call holds after a second
  // failure.
  const auto first = call.error();
  EXPECT_EQ(first.source, "SyncTest");
  EXPECT_TRUE(Contains(first.description, "SELECT GROUP_ID")) << first.description;
  // A later failure does not hide the first.
  dm.faults().fail_matching = "DELETE FROM";
  EXPECT_FALSE(call.Execute("DELETE FROM [OWNER].PEOPLE WHERE 1 = 0"));
  EXPECT_EQ(call.error().description, first.description);
  call.ReportFailure();
  EXPECT_TRUE(Logged("Error: #" + std::to_string(first.number) + " was generated by SyncTest"));
  // Lifted before End, whose own work is not meant to meet the fault.
  dm.faults().fail_matching.clear();
  call.End({});
}

TEST_F(HandlerFrameTest, CopiedValuesArriveExactly) {
  // Besides quotes, the list holds texts that look like the placeholders in the program's
  // statements. "it''s" has two apostrophes and must come back with two.
  const std::vector<std::string> values = {"O'Reilly",       "it''s",     "[OWNER].PEOPLE",
                                           "{OWNER}",        "#USER_ID#", "#REF:SELECT 1#",
                                           "Nguyễn \"Anh\"", "  padded  "};
  HandlerCall call(p, "Test");
  ASSERT_TRUE(call.Connect("NEWYORK", handlers::kUnableToConnect));
  int n = 0;
  for (const auto& v : values) {
    ASSERT_TRUE(call.Execute(
        "INSERT INTO [OWNER].DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) "
        "VALUES (" +
        std::to_string(900 + n) + ", 'D" + std::to_string(n) + "', '" + call.Literal(v) + "')"))
        << v;
    // The value is used a second time as a search text, so writing and finding have to agree. The
    // eighth value, "  padded  ", is stored as "padded" under key 907 and is still found by its
    // padded form.
    std::string back;
    ASSERT_TRUE(call.Value(
        "SELECT SYSTEM_ID FROM [OWNER].DEPARTMENT WHERE DEPT_NAME = '" + call.Literal(v) + "'",
        back))
        << v;
    EXPECT_EQ(back, std::to_string(900 + n)) << v;
    // Trimmed, as every value taken across; otherwise as read.
    EXPECT_EQ(Value("NEWYORK", "SELECT DEPT_NAME FROM DOCSADM.DEPARTMENT WHERE SYSTEM_ID = " +
                                   std::to_string(900 + n)),
              Trim(v));
    ++n;
  }
  call.End({});
}

TEST_F(HandlerFrameTest, NewKeysComeFromTheLibraryAndTheirLackIsLoggedWithTheNote) {
  HandlerCall call(p, "Test");
  ASSERT_TRUE(call.Connect("NEWYORK", handlers::kUnableToConnect));
  const std::int32_t first = call.NewSystemId("NEWYORK", {"NETWORK_ALIAS", ""});
  EXPECT_GT(first, 0);
  // The second key follows the first directly, so nothing else drew a key from NEWYORK in between.
  EXPECT_EQ(call.NewSystemId("NEWYORK", {}), first + 1);
  EXPECT_EQ(LogFrom("Obtaining a System_ID for inserting a new NETWORK_ALIAS row into library "
                    "NEWYORK")
                    .size() > 1,
            true);

  // Two requests go without a key: the first reports it with the default text, the second with the
  // text it was given. Both return 0.
  dm.faults().zero_keys = 2;
  EXPECT_EQ(call.NewSystemId("NEWYORK", {"NETWORK_ALIAS", ""}), 0);
  auto tail = LogFrom(
      "Error: Unable to retrieve System_ID for inserting new row into library "
      "NEWYORK.");
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail[1], "(Note: This is a known OpenText issue described in SD017875)");
  EXPECT_EQ(tail[2], LogSeparator);

  EXPECT_EQ(call.NewSystemId("NEWYORK", {"",
                                         "Error: Unable to retrieve System_ID for inserting "
                                         "new row - cannot continue."}),
            0);
  tail = LogFrom("Error: Unable to retrieve System_ID for inserting new row - cannot continue.");
  ASSERT_GE(tail.size(), 2u);
  EXPECT_EQ(tail[1], "(Note: This is a known OpenText issue described in SD017875)");
  // A missing key is no statement failure, so Failed stays false and a caller must check for 0
  // itself.
  EXPECT_FALSE(call.Failed());
  call.End({});
}

}  // namespace
}  // namespace kest::testing
