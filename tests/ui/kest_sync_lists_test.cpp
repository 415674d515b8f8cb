// The main window's list commands: the Select All / De-Select All / Toggle family, the pop-up
// menus of the target and table lists, and sorting by a header click.

#include <gtest/gtest.h>

#include <functional>

#include "core/program.h"
#include "support/fakes.h"
#include "ui/key_codes.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {
namespace {

using testing::TestRig;

// Calls the main window's list handlers directly on a program built over fakes and compares whole
// lists as short strings. Fill loads a list with known ticks, a handler runs, and Ticks, Texts or
// Options reads the outcome back, so one comparison covers both the content and the order. The
// handlers share state kept on the window, such as the sort orders, the lock and PopupTableName.
// gtest builds a new fixture for each test, so none of that carries over from one test to the
// next.
class ListCommands : public ::testing::Test {
 protected:
  ListCommands() : p(*rig.program), w(p.KestSync) {}

  static void Fill(ListView& list, std::initializer_list<std::pair<const char*, bool>> items) {
    list.Clear();
    for (const auto& [text, checked] : items) list.Add({text, {}, checked, false});
  }
  // One digit per item in list order, counted from 1: ticks off, on, on, off read as "0110".
  static std::string Ticks(const ListView& list) {
    std::string t;
    for (int i = 1; i <= list.Count(); ++i) t += list.At(i).checked ? '1' : '0';
    return t;
  }
  static std::string Ticks(const TreeView& tree) {
    std::string t;
    for (int i = 1; i <= tree.Count(); ++i) t += tree.At(i).checked ? '1' : '0';
    return t;
  }
  static std::string Texts(const ListView& list) {
    std::string t;
    for (int i = 1; i <= list.Count(); ++i) t += (i > 1 ? "," : "") + list.At(i).text;
    return t;
  }
  // Prints the raw value, so a greyed box shows as 2 and cannot pass for a ticked or unticked one.
  std::string Options() {
    std::string t;
    for (CheckBox* box : w.CustomOptions()) t += std::to_string(box->Value());
    return t;
  }

  // Must stay declared before p and w: members are initialised in declaration order, and both
  // references are taken from the program this rig owns.
  TestRig rig;
  Program& p;
  KestSync& w;
};

TEST_F(ListCommands, EachButtonAndMenuItemActsOnItsOwnList) {
  struct Case {
    const char* name;
    std::function<void(KestSync&)> click;
    // A pointer to member names the list without a window, so the loop below can both reach it
    // through w and compare it with the other two.
    ListView KestSync::*list;
    const char* after;  // from the ticks 0110
  };
  // The start 0110 gives a different result for each operation: 1111 for select, 0000 for
  // deselect, 1001 for toggle. A handler that does nothing, or does the wrong one of the three,
  // therefore fails.
  const Case cases[] = {
      {"ButtonLibSelect", &KestSync::ButtonLibSelect_Click, &KestSync::LibBox, "1111"},
      {"ButtonLibDeselect", &KestSync::ButtonLibDeselect_Click, &KestSync::LibBox, "0000"},
      {"ButtonLibToggle", &KestSync::ButtonLibToggle_Click, &KestSync::LibBox, "1001"},
      {"MNLibrarySelectAll", &KestSync::MNLibrarySelectAll_Click, &KestSync::LibBox, "1111"},
      {"MNLibraryDeselectAll", &KestSync::MNLibraryDeselectAll_Click, &KestSync::LibBox, "0000"},
      {"ButtonTableSelect", &KestSync::ButtonTableSelect_Click, &KestSync::TableBox, "1111"},
      {"ButtonTableDeselect", &KestSync::ButtonTableDeselect_Click, &KestSync::TableBox, "0000"},
      {"ButtonTableToggle", &KestSync::ButtonTableToggle_Click, &KestSync::TableBox, "1001"},
      {"MNTableSelectAll", &KestSync::MNTableSelectAll_Click, &KestSync::TableBox, "1111"},
      {"MNTableDeselectAll", &KestSync::MNTableDeselectAll_Click, &KestSync::TableBox, "0000"},
      {"ButtonExcSelect", &KestSync::ButtonExcSelect_Click, &KestSync::ColumnBox, "1111"},
      {"ButtonExcDeselect", &KestSync::ButtonExcDeselect_Click, &KestSync::ColumnBox, "0000"},
      {"ButtonExcToggle", &KestSync::ButtonExcToggle_Click, &KestSync::ColumnBox, "1001"},
  };
  for (const Case& c : cases) {
    // Refilled for each case, so ticks left by the previous handler cannot hide a missing change.
    for (ListView* list : {&w.LibBox, &w.TableBox, &w.ColumnBox}) {
      Fill(*list, {{"A", false}, {"B", true}, {"C", true}, {"D", false}});
    }
    c.click(w);
    for (ListView KestSync::*list :
         {&KestSync::LibBox, &KestSync::TableBox, &KestSync::ColumnBox}) {
      // The two lists the case does not name must still read 0110, which catches a handler wired
      // to the wrong list.
      EXPECT_EQ(Ticks(w.*list), list == c.list ? c.after : "0110") << c.name;
    }
  }
}

TEST_F(ListCommands, ThePauseButtonsTickTheDayNodes) {
  for (const char* d : {"Sunday", "Monday", "Tuesday"})
    w.TVPause.Add(d, std::string(d) == "Monday");
  // Each step starts from the one before: 010 toggles to 101, then select and deselect overwrite
  // it.
  w.ButtonPauseToggle_Click();
  EXPECT_EQ(Ticks(w.TVPause), "101");
  w.ButtonPauseSelect_Click();
  EXPECT_EQ(Ticks(w.TVPause), "111");
  w.ButtonPauseDeselect_Click();
  EXPECT_EQ(Ticks(w.TVPause), "000");
}

TEST_F(ListCommands, TheOptionButtonsTreatAGreyedBoxAsUnticked) {
  // In order: ForcePrimaryLib, ForceTargetDocsrvr, IncludePGs, NetworkAliasReplace,
  // PeopleGroupsReplace, KestWallLinkReplace, RMMethod.
  const int values[] = {1, 0, 2, 1, 0, 0, 1};
  int i = 0;
  for (CheckBox* box : w.CustomOptions()) box->SetValue(values[i++]);
  w.ButtonCustomToggle_Click();
  // Toggle turns 1 into 0 and both 0 and 2 into 1, so 1021001 becomes 0110110.
  EXPECT_EQ(Options(), "0110110");
  w.ButtonCustomSelect_Click();
  EXPECT_EQ(Options(), "1111111");
  w.ButtonCustomDeselect_Click();
  EXPECT_EQ(Options(), "0000000");
  // The strings above are read by position, so the first and last boxes are pinned to keep the
  // order from shifting unnoticed.
  EXPECT_EQ(w.CustomOptions()[0], &w.CheckForcePrimaryLib);
  EXPECT_EQ(w.CustomOptions()[6], &w.CheckRMMethod);
}

TEST_F(ListCommands, EmptyListsStayEmptyAndTheLockLeavesTheButtonsWorking) {
  w.ButtonLibToggle_Click();
  w.ButtonTableSelect_Click();
  w.ButtonPauseToggle_Click();
  EXPECT_EQ(w.LibBox.Count(), 0);
  EXPECT_TRUE(rig.ui.boxes.empty());

  Fill(w.LibBox, {{"NEWYORK", false}, {"SYDNEY", false}});
  w.ButtonLock_Click();
  // Without a disabled list the select below would prove nothing about the lock.
  ASSERT_FALSE(w.LibBox.Enabled());
  w.ButtonLibSelect_Click();
  EXPECT_EQ(Ticks(w.LibBox), "11");
}

TEST_F(ListCommands, HeaderClicksFlipOneOrderPerListStartingDescending) {
  w.LibBox.AddColumnHeader("Target libraries", 4185);
  Fill(w.LibBox, {{"NEWYORK", false}, {"london", false}, {"SYDNEY", false}});
  w.TableBox.AddColumnHeader("Tables", 4185);
  Fill(w.TableBox, {{"PEOPLE", false}, {"APPS", false}});

  w.LibBox_ColumnClick(1);
  // The lower-case name shows that case is ignored: compared by character code, "london" would
  // come first in descending order, not last.
  EXPECT_EQ(Texts(w.LibBox), "SYDNEY,NEWYORK,london");
  EXPECT_EQ(w.LibrarySortOrder, 1);
  w.LibBox_ColumnClick(1);
  EXPECT_EQ(Texts(w.LibBox), "london,NEWYORK,SYDNEY");
  w.LibBox_ColumnClick(1);
  EXPECT_EQ(Texts(w.LibBox), "SYDNEY,NEWYORK,london");

  // The table list keeps its own order.
  w.TableBox_ColumnClick(1);
  // The target list has flipped three times, 0 to 1 to 0 to 1. With a shared order this click
  // would flip to 0 and give APPS,PEOPLE.
  EXPECT_EQ(Texts(w.TableBox), "PEOPLE,APPS");
  EXPECT_EQ(w.TableSortOrder, 1);
  // A sorted list places what is added later in its order.
  w.TableBox.Add({"GROUPS", {}, false, false});
  EXPECT_EQ(Texts(w.TableBox), "PEOPLE,GROUPS,APPS");
  // Busy while sorting, and back to the default pointer.
  EXPECT_FALSE(rig.ui.busy);
}

TEST_F(ListCommands, AHeaderTheListDoesNotHaveIsReportedAndChangesNothing) {
  w.LibBox.AddColumnHeader("Target libraries", 4185);
  Fill(w.LibBox, {{"B", false}, {"A", false}});
  // There is one header, so column 2 does not exist. The order must stay 0, or the next valid
  // click would start ascending.
  w.LibBox_ColumnClick(2);
  EXPECT_EQ(Texts(w.LibBox), "B,A");
  EXPECT_EQ(w.LibrarySortOrder, 0);
  EXPECT_EQ(w.LabelStatus.Caption(), "Error: Unable to process this item");
  EXPECT_FALSE(rig.ui.busy);
}

TEST_F(ListCommands, RightClicksPopUpTheListsMenus) {
  std::vector<std::string> popped;
  w.OnPopupMenu([&](MenuItem& menu) { popped.push_back(menu.Caption()); });
  // The item under the pointer, as the view's hit test finds it: 255 twips a row.
  w.TableBox.OnHitTest([this](float, float y) {
    // At y 300 the division gives 1, so row 2, GROUPS. At y 2000 it gives row 8, past the two
    // items, and the result is 0 for no item.
    const int row = static_cast<int>(y) / 255 + 1;
    return row <= w.TableBox.Count() ? row : 0;
  });

  // Empty lists show nothing; nor does the left button.
  w.LibBox_MouseUp(keys::kRightButton, 0, 10, 10);
  w.TableBox_MouseUp(keys::kRightButton, 0, 10, 10);
  EXPECT_TRUE(popped.empty());
  Fill(w.LibBox, {{"NEWYORK", true}});
  Fill(w.TableBox, {{"PEOPLE", true}, {"GROUPS", true}});
  w.LibBox_MouseUp(keys::kLeftButton, 0, 10, 10);
  w.TableBox_MouseUp(keys::kLeftButton, 0, 10, 300);
  EXPECT_TRUE(popped.empty());
  EXPECT_EQ(w.PopupTableName, "");

  w.LibBox_MouseUp(keys::kRightButton, 0, 10, 10);
  // No hit test is set for the target list: its menu needs rows in the list, not an item under the
  // pointer.
  EXPECT_EQ(popped, (std::vector<std::string>{"LibraryList"}));

  w.TableBox_MouseUp(keys::kRightButton, 0, 10, 300);
  EXPECT_EQ(popped.back(), "TableList");
  EXPECT_EQ(w.PopupTableName, "GROUPS");
  EXPECT_TRUE(w.MNTableInitialize.Enabled());

  // Below the last item: the menu without Initialize.
  w.TableBox_MouseUp(keys::kRightButton, 0, 10, 2000);
  // One target menu and two table menus so far: a click below the items still pops the menu up,
  // but clears the table name the previous click left.
  EXPECT_EQ(popped.size(), 3u);
  EXPECT_EQ(w.PopupTableName, "");
  EXPECT_FALSE(w.MNTableInitialize.Enabled());
}

}  // namespace
}  // namespace kest::ui
