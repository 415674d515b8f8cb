// A row that waits for a rename queued for its target says which target knows the renamed row by
// its old key, whichever library is current when it is told.

#include <gtest/gtest.h>

#include "core/library_connection.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/rowcopy_fixture.h"

namespace kest {
namespace {

// Fills the program's record of pending renames by hand, then has three kinds of waiting row
// report themselves. Each report must set the shared MissingReference flag and log a warning that
// names the record's target; a key or row outside the record must leave the flag alone.
class RenameWaitsTest : public testing::RowCopyTest {};

TEST_F(RenameWaitsTest, AWaitForARenameNamesTheTargetEvenWithTheSourceCurrent) {
  Start();
  // With LONDON current and pending.target NEWYORK, a warning built from the current library would
  // name the wrong one.
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  auto& pending = p.rowcopy.PendingRenamesInTarget;
  pending.target = "NEWYORK";
  pending.keys["GROUPS"].insert("LITIGATION");
  pending.rows["GROUPS"].insert("42");
  struct Case {
    const char* name;
    bool (*waits)(Program&);
    const char* logged;
  } cases[] = {
      {"a reference to a key a rename gives up",
       [](Program& q) {
         // Lower case must still match the recorded 'LITIGATION', and the warning keeps the
         // caller's spelling.
         return WaitsForRename(q, "FORM_USER row 7", "GROUPS", "GROUP_ID", "litigation");
       },
       "Warning: FORM_USER row 7 refers to the GROUPS row with GROUP_ID = 'litigation', which "
       "library NEWYORK knows as another row until a rename queued for it arrives - the row "
       "waits until it has arrived"},
      {"a change of a row whose owner's rename is queued",
       [](Program& q) { return WaitsForRenameOf(q, "SEARCH_FORM row 42", "GROUPS", "42"); },
       "Warning: SEARCH_FORM row 42 refers to the GROUPS row 42, which library NEWYORK knows by "
       "another key until a rename queued for it arrives - the row waits until it has arrived"},
      {"a row whose key the copy of a renamed row holds",
       [](Program& q) {
         // This case has no result to test, so the lambda returns a fixed true; the flag and the
         // log decide it.
         ReportKeyHeldForRename(q, "GROUPS row 88", "the GROUPS row with GROUP_ID = 'LITIGATION'");
         return true;
       },
       "Warning: GROUPS row 88 holds the key of the GROUPS row with GROUP_ID = 'LITIGATION', "
       "which library NEWYORK holds as the copy of another row until a rename queued for it "
       "arrives - the row waits until it has arrived"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A true left by the previous case would hide a call that fails to set it.
    p.rowcopy.MissingReference = false;
    EXPECT_TRUE(c.waits(p));
    EXPECT_TRUE(p.rowcopy.MissingReference);
    EXPECT_TRUE(Logged(c.logged)) << LogText();
  }
  // A key or row no rename holds: nothing waits.
  p.rowcopy.MissingReference = false;
  // DOCS_USERS and 43 are not among the recorded LITIGATION and 42; the last check covers both
  // calls.
  EXPECT_FALSE(WaitsForRename(p, "FORM_USER row 7", "GROUPS", "GROUP_ID", "DOCS_USERS"));
  EXPECT_FALSE(WaitsForRenameOf(p, "SEARCH_FORM row 43", "GROUPS", "43"));
  EXPECT_FALSE(p.rowcopy.MissingReference);
}

}  // namespace
}  // namespace kest
