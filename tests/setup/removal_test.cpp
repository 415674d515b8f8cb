// Remove Source: the product taken out of one library or of every library, on the embedded
// installation.

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "setup/remove_from_library.h"
#include "setup/setup_fixture.h"

namespace kest::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class Removal : public SetupTest {
 protected:
  // LONDON set up as a source: queue triggers (one of a long table), the exclusion table, and
  // waiting rows for NEWYORK, for LONDON itself and for no library.
  void SourceInLondon() {
    for (const auto& [trigger, table] :
         {std::pair<std::string, std::string>{"GROUPS_NEEDS_UPDATING", "GROUPS"},
          {"REMOTE_LIBRARIE_NEEDS_UPDATING", "REMOTE_LIBRARIES"}}) {
      ASSERT_EQ(inst.Exec("LONDON", "CREATE TRIGGER " + trigger + " ON DOCSADM." + table +
                                        " FOR INSERT AS SET NOCOUNT ON"),
                0);
    }
    for (const char* sql :
         {"CREATE TABLE DOCSADM.KESTSYNC_EXCLUSION (TBNAME Varchar(32) NULL, COLNAME Varchar(32) "
          "NULL)",
          "INSERT INTO DOCSADM.KESTSYNC_EXCLUSION VALUES ('PEOPLE', 'PHONE')",
          "INSERT INTO DOCSADM.DOCSTABLE (SYSTEM_ID, TABLE_NAME) VALUES (9001, "
          "'KESTSYNC_EXCLUSION')",
          "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY) VALUES "
          "('DOCSADM.GROUPS', 1, 'NEWYORK')",
          "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY) VALUES "
          "('DOCSADM.GROUPS', 1, 'london')",
          "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY) VALUES "
          "('DOCSADM.GROUPS', 1, NULL)"}) {
      ASSERT_GE(inst.Exec("LONDON", sql), 0) << sql << ": " << inst.last_error();
    }
  }
  void Remove(std::initializer_list<std::int32_t> answers) {
    ui.answers = answers;
    inst.chooser.answer = "LONDON";
    p.KestSync.MNRemove_Click();
  }
  bool Installed(const std::string& library) { return !Columns(library, "NEEDS_UPDATING").empty(); }
  static const std::string kConfirm;
  static const std::string kEverywhere;
};

const std::string Removal::kConfirm =
    "This procedure will remove the KestSync Triggers and the associated tables from the "
    "library LONDON (if they exist). \r\n\r\nAre you absolutely certain that you want to do "
    "this?";
const std::string Removal::kEverywhere =
    "KestSync for OpenText eDOCS can also check to make sure that these Tables and Triggers do "
    "not exist in any other libraries. Do you want to do this now?";

TEST_F(Removal, TheChosenLibraryLosesQueueTriggersAndRegistrationButKeepsItsExclusions) {
  SourceInLondon();
  Start();
  p.KestSync.CheckLogMethod.SetValue(0);
  Remove({mb::kAnswerYes, mb::kAnswerNo, mb::kAnswerYes});
  // Every question whose Yes removes something has No as its default button: Enter alone
  // strips no source.
  const auto& boxes = e.ui.boxes;
  ASSERT_GE(boxes.size(), 4u);
  for (std::size_t i = boxes.size() - 4; i + 1 < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].style & mb::kDefaultButton2, mb::kDefaultButton2) << boxes[i].prompt;
  }
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                kConfirm, kEverywhere,
                // The rows aimed at LONDON itself or at nothing went without asking.
                "There are 1 NEEDS_UPDATING row(s) still pending for update in library LONDON - "
                "you cannot remove the table until you either post them or clear them.\r\nDo you "
                "want to clear them now?",
                "Finished removing KestSync information from 1 libraries."}));
  // LONDON is no source any more: its table list is emptied without a notice about triggers.
  EXPECT_FALSE(Installed("LONDON"));
  EXPECT_TRUE(Triggers("LONDON").empty());
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = "
                       "'NEEDS_UPDATING'"),
            "0");
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = "
                       "'NEEDS_UPDATING'"),
            "0");
  EXPECT_EQ(inst.Rows("LONDON", "SELECT TBNAME, COLNAME FROM DOCSADM.KESTSYNC_EXCLUSION"),
            (Rows{{"PEOPLE", "PHONE"}}));
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = "
                       "'KESTSYNC_EXCLUSION'"),
            "1");
  EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), 0);
  EXPECT_EQ(p.KestSync.TableBox.Count(), 0);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

TEST_F(Removal, PendingRowsKeptMeanNothingElseIsRemoved) {
  SourceInLondon();
  Start();
  Remove({mb::kAnswerYes, mb::kAnswerNo, mb::kAnswerNo});
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[3], "KestSync not removed from library LONDON");
  EXPECT_EQ(boxes[4], "Notice: I did not remove KestSync from the selected libraries.");
  EXPECT_TRUE(Contains(Log(), "Notice: I did not remove KestSync from the selected libraries."));
  EXPECT_TRUE(Installed("LONDON"));
  EXPECT_EQ(inst.Rows("LONDON", "SELECT TARGET_LIBRARY FROM DOCSADM.NEEDS_UPDATING"),
            (Rows{{"NEWYORK"}}));
  EXPECT_EQ(Triggers("LONDON").size(), 2u);
}

// No to the first question, or Cancel to the second, takes the command back: nothing is removed
// and nothing reported.
TEST_F(Removal, DeclinedOrCancelledNothingHappens) {
  struct Case {
    const char* name;
    std::initializer_list<std::int32_t> answers;
    std::vector<std::string> boxes;
  } cases[] = {
      {"No to the first", {mb::kAnswerNo}, {kConfirm}},
      {"Cancel to the second", {mb::kAnswerYes, mb::kAnswerCancel}, {kConfirm, kEverywhere}},
  };
  SourceInLondon();
  Start();
  for (const auto& c : cases) {
    Boxes();
    ConnectLibrary(p, "SYDNEY");
    const int listed = p.KestSync.TableBox.Count();
    p.KestSync.TableBox.SetChecked(1, true);
    Remove(c.answers);
    EXPECT_EQ(Boxes(), c.boxes) << c.name;
    EXPECT_TRUE(Installed("LONDON")) << c.name;
    EXPECT_EQ(Triggers("LONDON").size(), 2u) << c.name;
    EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "3") << c.name;
    EXPECT_EQ(p.KestSync.TableBox.Count(), listed) << c.name;
    EXPECT_TRUE(p.KestSync.TableBox.At(1).checked) << c.name;
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY") << c.name;
  }
}

TEST_F(Removal, ALoopingRemovalFromEveryLibraryReportsEachOne) {
  SourceInLondon();
  Start();
  p.KestSync.CheckLoop.SetValue(1);
  Remove({mb::kAnswerYes, mb::kAnswerYes, mb::kAnswerYes});
  // The libraries without the product are only logged as such; each is reported not removed.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         kConfirm, kEverywhere,
                         "There are 1 NEEDS_UPDATING row(s) still pending for update in library "
                         "LONDON - you cannot remove the table until you either post them or "
                         "clear them.\r\nDo you want to clear them now?",
                         "KestSync not removed from library NEWYORK",
                         "KestSync not removed from library SYDNEY",
                         "Finished removing KestSync information from 1 libraries."}));
  EXPECT_TRUE(Contains(Log(), "KestSync is not installed in library NEWYORK"));
  EXPECT_FALSE(Installed("LONDON"));
}

TEST_F(Removal, UnattendedThePendingRowsAreClearedWithoutABox) {
  SourceInLondon();
  Start();
  ui.arguments = {"/G", "/X"};
  ConnectLibrary(p, "SYDNEY");
  EXPECT_TRUE(RemoveFromLibrary(p, "LONDON"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(Installed("LONDON"));
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
  // LONDON no longer counts as set up: for a source change, for Go! and for another removal.
  ConnectLibrary(p, "LONDON");
  EXPECT_FALSE(p.core.HasNeedsUpdating);
  EXPECT_EQ(p.KestSync.LabelKestStatus.Caption(), "");
}

}  // namespace
}  // namespace kest::testing
