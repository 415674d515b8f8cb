// The main window's list commands: Select All, De-Select All and Toggle on every tab that has
// a list (and on the option boxes), the pop-up menus of the target and table lists, and sorting
// those two lists by a click on their column header.

#include "core/log.h"
#include "core/program.h"
#include "ui/key_codes.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {

namespace {

// kToggle depends on each entry's present state, so a second run undoes the first. The other two
// set a fixed state and can be repeated without further effect.
enum class Tick { kSelect, kDeselect, kToggle };

// Rows are numbered from 1, so the loop includes count itself, and an empty list is left alone.
// The count is read once, so nothing reached from SetChecked may add or remove rows.
void Apply(ListView& list, Tick tick) {
  const int count = list.Count();
  for (int i = 1; i <= count; ++i) {
    list.SetChecked(i, tick == Tick::kSelect     ? true
                       : tick == Tick::kDeselect ? false
                                                 : !list.At(i).checked);
  }
}

// Toggle flips each node by its own state; this loop does not bring a parent into line with its
// children.
void Apply(TreeView& tree, Tick tick) {
  const int count = tree.Count();
  for (int i = 1; i <= count; ++i) {
    tree.SetChecked(i, tick == Tick::kSelect     ? true
                       : tick == Tick::kDeselect ? false
                                                 : !tree.At(i).checked);
  }
}

// A greyed box counts as unticked: Toggle ticks it.
void Apply(const std::vector<CheckBox*>& boxes, Tick tick) {
  for (CheckBox* box : boxes) {
    box->SetValue(tick == Tick::kSelect     ? 1
                  : tick == Tick::kDeselect ? 0
                  : box->Value() == 1       ? 0
                                            : 1);
  }
}

// Sorts by the clicked column, flipping the list's one remembered order on every click.
void SortByColumn(Program& p, ListView& list, std::int32_t& remembered, int index) {
  UiPort& ui = *p.ports.ui;
  ui.SetBusyPointer(true);
  // Handling waiting events here gives the busy pointer a chance to show before the sort starts.
  ui.PumpEvents();
  // Headers are numbered from 1 but sort keys from 0, so a click on header 3 sets key 2.
  if (!list.SetSortKey(index - 1)) {
    // A header the list does not have: the order stays as it was.
    SetStatus(p, "Error: Unable to process this item");
    WriteLog(p, LogSeparator);
    ReportError(p, 380, kProgramName, "Invalid property value");
    WriteLog(p, LogSeparator);
    // This early return skips the reset at the end, so it has to restore the pointer itself.
    ui.SetBusyPointer(false);
    return;
  }
  list.SetSorted(true);
  // The order is not reset for a new column. If ascending is remembered, a click on column 1 sorts
  // descending and a following click on column 3 sorts ascending.
  list.SetSortOrder(remembered == ListView::kDescending ? ListView::kAscending
                                                        : ListView::kDescending);
  remembered = list.SortOrder();
  ui.PumpEvents();
  ui.SetBusyPointer(false);
}

}  // namespace

// The pointers refer to this window's own members and must not outlive it. A box missing from this
// list is passed over by the three buttons of the option boxes.
std::vector<CheckBox*> KestSync::CustomOptions() {
  return {&CheckForcePrimaryLib,
          &CheckForceTargetDocsrvr,
          &CheckIncludePGs,
          &CheckNetworkAliasReplace,
          &CheckPeopleGroupsReplace,
          &CheckKestWallLinkReplace,
          &CheckRMMethod};
}

// Gives code outside this file a way to flip a list, since Tick and Apply are local to it.
void KestSync::ToggleItems(ListView& list) {
  Apply(list, Tick::kToggle);
}

void KestSync::ButtonCustomSelect_Click() {
  Apply(CustomOptions(), Tick::kSelect);
}
void KestSync::ButtonCustomDeselect_Click() {
  Apply(CustomOptions(), Tick::kDeselect);
}
void KestSync::ButtonCustomToggle_Click() {
  Apply(CustomOptions(), Tick::kToggle);
}
void KestSync::ButtonExcSelect_Click() {
  Apply(ColumnBox, Tick::kSelect);
}
void KestSync::ButtonExcDeselect_Click() {
  Apply(ColumnBox, Tick::kDeselect);
}
void KestSync::ButtonExcToggle_Click() {
  Apply(ColumnBox, Tick::kToggle);
}
void KestSync::ButtonLibSelect_Click() {
  Apply(LibBox, Tick::kSelect);
}
void KestSync::ButtonLibDeselect_Click() {
  Apply(LibBox, Tick::kDeselect);
}
void KestSync::ButtonLibToggle_Click() {
  Apply(LibBox, Tick::kToggle);
}
void KestSync::ButtonPauseSelect_Click() {
  Apply(TVPause, Tick::kSelect);
}
void KestSync::ButtonPauseDeselect_Click() {
  Apply(TVPause, Tick::kDeselect);
}
void KestSync::ButtonPauseToggle_Click() {
  Apply(TVPause, Tick::kToggle);
}
void KestSync::ButtonTableSelect_Click() {
  Apply(TableBox, Tick::kSelect);
}
void KestSync::ButtonTableDeselect_Click() {
  Apply(TableBox, Tick::kDeselect);
}
void KestSync::ButtonTableToggle_Click() {
  Apply(TableBox, Tick::kToggle);
}
void KestSync::MNLibrarySelectAll_Click() {
  Apply(LibBox, Tick::kSelect);
}
void KestSync::MNLibraryDeselectAll_Click() {
  Apply(LibBox, Tick::kDeselect);
}
void KestSync::MNTableSelectAll_Click() {
  Apply(TableBox, Tick::kSelect);
}
void KestSync::MNTableDeselectAll_Click() {
  Apply(TableBox, Tick::kDeselect);
}

// Each of the two lists passes its own remembered order, so sorting one does not affect the next
// click on the other.
void KestSync::LibBox_ColumnClick(int index) {
  SortByColumn(program_, LibBox, LibrarySortOrder, index);
}

void KestSync::TableBox_ColumnClick(int index) {
  SortByColumn(program_, TableBox, TableSortOrder, index);
}

void KestSync::LibBox_MouseUp(std::int16_t Button, std::int16_t, float, float) {
  if (Button != keys::kRightButton || LibBox.Count() == 0) return;
  PopupMenu(MNLibraryList);
}

void KestSync::TableBox_MouseUp(std::int16_t Button, std::int16_t, float x, float y) {
  if (Button != keys::kRightButton || TableBox.Count() == 0) return;
  const int hit = TableBox.HitTest(x, y);
  // Only a result from 1 to the row count may be passed to At(); anything else is treated as a
  // click beside the rows.
  if (hit > 0 && hit <= TableBox.Count()) {
    PopupTableName = TableBox.At(hit).text;
    MNTableInitialize.SetEnabled(true);
  } else {
    // Without a row under the pointer, the old name must not stay behind for the menu's command.
    // The menu still opens, because its select commands work on the whole list.
    PopupTableName.clear();
    MNTableInitialize.SetEnabled(false);
  }
  PopupMenu(MNTableList);
}

}  // namespace kest::ui
