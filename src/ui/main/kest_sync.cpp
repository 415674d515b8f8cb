/*
 * Sets up the main window's form model and keeps its controls consistent: which tab's frames show,
 * when Go and some menu entries are enabled, what the number fields hold and what the lock
 * disables. The constructor designs the controls first and shows a tab afterwards, because the
 * frame positions are worked out from the tab strip's position. On a tab change the handler
 * validates the exclusions if that tab is being left, swaps the frames, stores CurrentTab and then
 * calls EnableGo, which reads it. The lock flag is kept in program_.run, and ApplyLockState
 * carries it over to the controls.
 */
#include "ui/main/kest_sync.h"

#include <cmath>
#include <initializer_list>

#include "base/text.h"
#include "core/message_box.h"
#include "core/program.h"

namespace kest::ui {

namespace {

// The captions and tooltips of the five selection-button families are the same.
void DesignSelectionButtons(Frame& frame, CommandButton& select, CommandButton& deselect,
                            CommandButton& toggle) {
  // Each family sits at the same place in its tab frame: 3090 + 630 = 3720 of the frame's 3840
  // twips. The buttons are 1350 wide and start 1455 apart, which leaves gaps of 105 and a margin
  // of 120 on both sides.
  frame.SetGeometry(90, 3090, 4500, 630);
  select.SetCaption("Select All");
  select.SetToolTipText("Select (check) all items");
  select.SetGeometry(120, 180, 1350, 360);
  deselect.SetCaption("De-Select All");
  deselect.SetToolTipText("Uncheck all items");
  deselect.SetGeometry(1575, 180, 1350, 360);
  toggle.SetCaption("Toggle");
  toggle.SetToolTipText("Toggle selections checked/unchecked");
  toggle.SetGeometry(3030, 180, 1350, 360);
}

void DesignLabel(Label& label, const char* caption, int left, int top, int width, int height) {
  label.SetCaption(caption);
  label.SetGeometry(left, top, width, height);
}

void DesignTextBox(TextBox& box, int max_length, const char* text, const char* tool_tip, int left,
                   int top, int width, int height) {
  // The limit comes before the text because SetText cuts by the limit in force at that moment;
  // setting a limit later does not shorten a text already stored.
  box.SetMaxLength(max_length);
  box.SetText(text);
  box.SetToolTipText(tool_tip);
  box.SetGeometry(left, top, width, height);
}

void DesignMenu(MenuItem& item, const char* caption, const char* shortcut = "") {
  item.SetCaption(caption);
  item.SetShortcut(shortcut);
}

// The batch size and the retry count: a negative value becomes "0", any other value a whole
// number ("#0"); a text that does not read as a number counts as 0.
std::string NonNegativeWholeText(const std::string& text) {
  // The sign is tested before formatting, so "-3" and "-0.4" both give "0" and no minus sign can
  // reach the field.
  const double value = Val(text);
  return value < 0 ? "0" : FormatWhole(value);
}

}  // namespace

KestSync::KestSync(Program& program) : program_(program) {
  SetCaption("KestSync for OpenText eDOCS");
  SetGeometry(0, 0, 4860, 8385);
  // Start-up shows the window once the splash has gone.
  SetVisible(false);
  // Has to run before ShowTabFrames, which reads the strip's top and each frame's width and height
  // from here. The tops given to the tab frames here are provisional: ShowTabFrames replaces them
  // whenever it shows a frame.
  DesignControls();
  DesignMenus();
  // The window opens on the tab "General"; CurrentTab stays 0 until the first tab change.
  ShowTabFrames(kTabGeneral);
}

void KestSync::DesignControls() {
  // The order of the tabs must match the frames array in ShowTabFrames: "Targets" is third here
  // and FrameLibrary is third there. A tab moved in one place has to move in the other.
  TabStrip.AddTab("General", "General Options");
  TabStrip.AddTab("Options", "Application-Specific Options");
  TabStrip.AddTab("Targets", "Target Libraries");
  TabStrip.AddTab("Tables", "Tables to Synchronize");
  TabStrip.AddTab("Pause", "Days and times to pause processing");
  TabStrip.AddTab("Exclusions", "Set table exclusions");
  // Setting the index from code runs no click handler, so the constructor has to call
  // ShowTabFrames itself.
  TabStrip.SetSelectedIndex(kTabGeneral);
  TabStrip.SetGeometry(0, 30, 4740, 4320);

  // Tab "General": the source library, and the run options below it.
  FrameSourceLibrary.SetGeometry(kTabFrameLeft, 390, 4680, 690);
  DesignLabel(SourceLibraryLabel, "&Source library:", 120, 285, 1320, 255);
  SourceLibraryCombo.SetToolTipText(
      "Select the library which will be your validation data source (the other libraries will "
      "be the targets)");
  SourceLibraryCombo.SetGeometry(1470, 225, 3090, 330);

  FrameOptions.SetGeometry(kTabFrameLeft, 960, 4680, 3270);
  CheckLoop.SetCaption("&Loop Continuously");
  CheckLoop.SetToolTipText("To loop continuously");
  CheckLoop.SetGeometry(120, 210, 3000, 300);
  DesignLabel(LabelLoopDelay, "&Delay Time (in seconds):", 120, 615, 2400, 255);
  DesignTextBox(TextLoopDelay, 6, "60", "Enter the amount of time to wait before looping", 3480,
                570, 1080, 315);
  DesignLabel(LabelBatchSize, "&Batch Size:", 120, 975, 2400, 255);
  LabelBatchSize.SetToolTipText("Enter the size of each batch of archiving rows to process");
  DesignTextBox(TextBatchSize, 4, "100",
                "Enter the size of each batch of archiving rows to process", 3480, 930, 1080, 315);
  DesignLabel(LabelRetryCount, "Retry Count:", 120, 1335, 2400, 255);
  DesignTextBox(TextRetryCount, 4, "3", "Enter the number of times to retry an operation", 3480,
                1290, 1080, 315);
  CheckLogMethod.SetCaption("&Verbose Logging");
  CheckLogMethod.SetToolTipText("To log each operation");
  CheckLogMethod.SetGeometry(120, 1680, 3000, 300);
  ButtonLogDir.SetCaption("..");
  ButtonLogDir.SetToolTipText("Designate location for logfile");
  ButtonLogDir.SetGeometry(4080, 1650, 480, 330);
  CheckLockComputer.SetCaption("Lock on Go!");
  CheckLockComputer.SetGeometry(120, 2040, 3000, 300);
  CheckKeepLibs.SetCaption("Keep Libraries Enabled");
  CheckKeepLibs.SetToolTipText(
      "Check this option if you do not want KestSync to disable access to libraries when they "
      "are not available");
  CheckKeepLibs.SetGeometry(120, 2400, 4440, 300);
  CheckUseAlternateDateFormat.SetCaption("Use alternate date format");
  CheckUseAlternateDateFormat.SetToolTipText(
      "Check this option if want the date format to be DD.MM.RR instead of DD-MON-RRRR");
  CheckUseAlternateDateFormat.SetGeometry(120, 2760, 4440, 300);
  // Shown only while an Oracle library is current; no library is current yet.
  CheckUseAlternateDateFormat.SetVisible(false);

  // Tab "Options": seven check boxes, one per row, and their selection buttons.
  FrameCustomOptions.SetGeometry(kTabFrameLeft, 390, 4680, 3840);
  struct Option {
    CheckBox& box;
    const char* caption;
    const char* tool_tip;
  };
  // The order of this table is the order of the rows on the tab. The entries refer to the window's
  // own check boxes, so the loop below sets up the real controls. In a caption a single & marks
  // the access key and && shows as one ampersand.
  const Option options[] = {
      {CheckKestWallLinkReplace, "Append Missing &VozaRode_Zoda trustees to Target items",
       "To append missing Trustees for an item in the Target library (otherwise, KestTools will "
       "replace them)"},
      {CheckRMMethod, "Copy RM Tables using Alternate Method",
       "Copies rows in RM tables rather than matching on keys"},
      {CheckPeopleGroupsReplace, "Append Missing &PeopleGroups to Target", ""},
      {CheckForceTargetDocsrvr, "Set People &Target Docsrvr to Default DocServer",
       "Forces a user's target_docsrvr to be the primary docsrvr of the target library"},
      {CheckIncludePGs, "&Include PeopleGroups when synching People && Groups",
       "To automatically attempt to synchronize PeopleGroups whenever you synchronize People "
       "and/or Groups"},
      {CheckForcePrimaryLib, "Set People &Primary Library to Target Library",
       "Forces a user's primary library to be the target library"},
      {CheckNetworkAliasReplace, "Append Missing &Network Aliases to Target",
       "To append missing Network Aliases in the Target library (otherwise, KestTools will "
       "replace them)"},
  };
  // Rows are 360 apart: the seventh starts at 210 + 6 * 360 = 2370 and ends at 2670, above the
  // button frame at 3090. An eighth would end at 3030 and still fit; a ninth would start at 3090
  // and cover the buttons.
  int row_top = 210;
  for (const Option& o : options) {
    o.box.SetCaption(o.caption);
    o.box.SetToolTipText(o.tool_tip);
    o.box.SetGeometry(75, row_top, 4590, 300);
    row_top += 360;
  }
  DesignSelectionButtons(FrameCustomButtons, ButtonCustomSelect, ButtonCustomDeselect,
                         ButtonCustomToggle);

  // Tab "Targets".
  FrameLibrary.SetGeometry(kTabFrameLeft, 390, 4680, 3840);
  LibBox.SetToolTipText("Check the target libraries you wish to process");
  // Ends at 210 + 2820 = 3030, 60 above the button frame. The lists on the next three tabs end at
  // 3030 too, so a change of the top needs an opposite change of the height.
  LibBox.SetGeometry(90, 210, 4500, 2820);
  DesignSelectionButtons(FrameLibraryButtons, ButtonLibSelect, ButtonLibDeselect, ButtonLibToggle);

  // Tab "Tables".
  FrameTables.SetGeometry(kTabFrameLeft, 390, 4680, 3840);
  TableBox.SetToolTipText("Check the table(s) you wish to process");
  TableBox.SetGeometry(90, 210, 4500, 2820);
  DesignSelectionButtons(FrameTableButtons, ButtonTableSelect, ButtonTableDeselect,
                         ButtonTableToggle);

  // Tab "Pause".
  FramePause.SetGeometry(kTabFrameLeft, 390, 4680, 3840);
  FramePauseTime.SetGeometry(90, 150, 4500, 900);
  CheckPauseTime.SetCaption("Enable Pause Timer");
  CheckPauseTime.SetToolTipText(
      "Check this box to enable the pause timer (set the start/end time)");
  CheckPauseTime.SetGeometry(120, 180, 3000, 300);
  // Five characters are exactly the length of a time such as "12:00"; anything longer is cut by
  // SetText.
  DesignTextBox(TextPauseStart, 5, "12:00", "Enter the pause Start time (24 hour clock)", 120, 510,
                750, 315);
  DesignLabel(LabelPause, "to", 960, 555, 300, 255);
  DesignTextBox(TextPauseEnd, 5, "12:00", "Enter the pause End time (24 hour clock)", 1320, 510,
                750, 315);
  TVPause.SetToolTipText("Check the days on which you wish to pause");
  TVPause.SetGeometry(90, 1110, 4500, 1920);
  DesignSelectionButtons(FramePauseButtons, ButtonPauseSelect, ButtonPauseDeselect,
                         ButtonPauseToggle);

  // Tab "Exclusions".
  FrameExclusions.SetGeometry(kTabFrameLeft, 390, 4680, 3840);
  FrameExcTable.SetGeometry(90, 150, 4500, 600);
  DesignLabel(LabelExcTable, "&Exclusion Table:", 120, 240, 1500, 255);
  ComboExcTable.SetToolTipText("Select the table to set exclusions");
  ComboExcTable.SetGeometry(1650, 195, 2730, 330);
  // Unlike other setters, SetListIndex and SetText of a combo box run this handler when code
  // changes the selection, so filling in a table name from code has the effect of a click. Clear
  // does not run it.
  ComboExcTable.OnClick([this] { ComboExcTable_Click(); });
  ColumnBox.SetToolTipText("Check the column(s) you wish to exclude");
  ColumnBox.SetGeometry(90, 810, 4500, 2220);
  DesignSelectionButtons(FrameExclusionButtons, ButtonExcSelect, ButtonExcDeselect,
                         ButtonExcToggle);

  // The rows below the tabs.
  FrameButtons.SetGeometry(30, 4380, 4680, 630);
  // ApplyLockState sets this caption and tooltip again on unlocking; keep the two places alike.
  ButtonLock.SetCaption("Lock");
  ButtonLock.SetToolTipText("Lock the tabs and options so you cannot change them");
  ButtonLock.SetGeometry(120, 180, 960, 360);
  DesignLabel(LabelLocked, "Locked", 1170, 240, 900, 255);
  LabelLocked.SetForeColor(Rgb(192, 0, 0));
  LabelLocked.SetVisible(false);
  Button_Go.SetCaption("&Go!");
  Button_Go.SetToolTipText("Start Synchronization");
  Button_Go.SetGeometry(2280, 180, 1110, 360);
  Button_Exit.SetCaption("E&xit");
  Button_Exit.SetToolTipText("Exit and Close this form");
  Button_Exit.SetGeometry(3480, 180, 1080, 360);

  // The rows below the tabs are stacked without gaps: 4380 + 630 = 5010, 5010 + 450 = 5460, 5460 +
  // 1560 = 7020. A row that changes its height moves all the rows after it.
  FrameCounters.SetGeometry(30, 5010, 4680, 450);
  DesignLabel(LabelKestStatus, "", 120, 165, 1680, 255);
  DesignLabel(LabelTotalText, "Total:", 1830, 165, 480, 255);
  DesignLabel(LabelTotal, "", 2340, 165, 600, 255);
  DesignLabel(LabelRemainingText, "Remaining:", 2970, 165, 990, 255);
  DesignLabel(LabelRemaining, "", 3990, 165, 600, 255);

  FrameStatus.SetCaption("Status:");
  FrameStatus.SetGeometry(30, 5460, 4680, 1560);
  DesignLabel(LabelStatus, "", 120, 270, 4440, 1170);

  FrameInfo.SetGeometry(30, 7020, 4680, 450);
  DesignLabel(LabelLibraryName, "", 120, 165, 1260, 255);
  LabelLibraryName.SetToolTipText("Current library");
  DesignLabel(LabelPrimaryGroup, "", 1440, 165, 1860, 255);
  LabelPrimaryGroup.SetToolTipText("Primary group");
  DesignLabel(LabelUserName, "", 3360, 165, 1230, 255);
  LabelUserName.SetToolTipText("User ID");

  CloseTimer.SetInterval(100);
  // A control model starts enabled, so both timers have to be switched off explicitly; otherwise
  // they would count as running from the moment the window is built.
  CloseTimer.SetEnabled(false);
  ViewerTimer.SetInterval(250);
  ViewerTimer.SetEnabled(false);
}

void KestSync::DesignMenus() {
  DesignMenu(MNMenuMain, "&File");
  DesignMenu(MNFileViewLog, "&View Log", "F2");
  DesignMenu(MNFilePurgeLog, "&Purge Log", "Shift+Del");
  DesignMenu(MNFileLine01, "-");
  DesignMenu(MNFileSaveConfig, "Save Configuration");
  DesignMenu(MNFileRestoreConfig, "Restore Configuration");
  DesignMenu(MNFileLine03, "-");
  DesignMenu(MNTimeStampLogFile, "Timestamp Logfile");
  DesignMenu(MNFileLine02, "-");
  DesignMenu(MNFileExit, "E&xit", "Ctrl+X");

  DesignMenu(MNSetupMain, "&Setup");
  DesignMenu(MNIntialSetupMain, "Initial &Setup");
  DesignMenu(MNSetup, "&Setup Source");
  DesignMenu(MNRemove, "&Remove Source");
  DesignMenu(MNLine02, "-");
  DesignMenu(MNExclusionTablesMain, "&Exclusions");
  // The array starts empty, so this entry gets index 0 and later ones follow it. RemoveFrom(1)
  // would drop the later ones and keep it, while Clear would remove it as well.
  MNExclusionTables.Add("-No tables-");
  DesignMenu(MNLine07, "-");
  DesignMenu(MNSetupRightFax, "Setup RightFax Sync");
  DesignMenu(MNLine03, "-");
  DesignMenu(MNDisplayPendingRows, "&Display Pending Rows", "F7");
  DesignMenu(MNLine06, "-");
  DesignMenu(MNInitialize, "&Initialize");

  DesignMenu(MNHelpMain, "&Help");
  DesignMenu(MNKestOptions, "Display Current DM Settings");
  DesignMenu(MNHelpLine01, "-");
  DesignMenu(MNHelp, "&About", "F1");

  DesignMenu(MNLibMain, "Libraries");
  // Hiding an entry changes that entry's own flag alone. The items designed after MNLibMain,
  // MNTableList and MNLibraryList stay visible in the model even though these three are hidden.
  MNLibMain.SetVisible(false);
  MNLibList.Add("LibList");
  DesignMenu(MNTableList, "TableList");
  MNTableList.SetVisible(false);
  DesignMenu(MNTableInitialize, "Initialize");
  DesignMenu(MNLine05, "-");
  DesignMenu(MNTableSelectAll, "Select All");
  DesignMenu(MNTableDeselectAll, "Deselect All");
  DesignMenu(MNLibraryList, "LibraryList");
  MNLibraryList.SetVisible(false);
  DesignMenu(MNLibrarySelectAll, "Select All");
  DesignMenu(MNLibraryDeselectAll, "Deselect All");
}

void KestSync::ShowTabFrames(int index) {
  // Position i - 1 belongs to tab i, since tabs count from 1.
  Frame* const frames[] = {&FrameSourceLibrary, &FrameCustomOptions, &FrameLibrary,
                           &FrameTables,        &FramePause,         &FrameExclusions};
  for (int i = 1; i <= 6; ++i) {
    // The other frames are hidden before the chosen one is shown, so two tabs never show at once.
    // The chosen frame is skipped here, which spares the view a hide and show when the same tab is
    // clicked again.
    if (i != index) frames[i - 1]->SetVisible(false);
  }
  // "General" is the only tab with two frames; the second one is not in the array and needs its
  // own handling here and at the end.
  if (index != kTabGeneral) FrameOptions.SetVisible(false);
  // Tested only after the hiding, so an index outside 1 to 6, such as 0, leaves the tab area empty
  // instead of keeping the old frame.
  if (index < 1 || index > 6) return;

  // Worked out on each call, so the frames follow the strip if it has been moved.
  const int top = TabStrip.Geometry().top + kTabFrameOffsetTop;
  Frame& shown = *frames[index - 1];
  // A reference into the control, not a copy. It stays usable after SetGeometry below because
  // width and height are passed back unchanged, so g.height is still right when the options frame
  // is placed.
  const Control::Rect& g = shown.Geometry();
  shown.SetGeometry(kTabFrameLeft, top, g.width, g.height);
  shown.SetVisible(true);
  if (index == kTabGeneral) {
    const Control::Rect& o = FrameOptions.Geometry();
    // The options frame hangs below the source library frame: with that frame 690 high it starts
    // at top + 690 - kOptionsOverlap. A taller source frame pushes it down by itself.
    FrameOptions.SetGeometry(kTabFrameLeft, top + g.height - kOptionsOverlap, o.width, o.height);
    FrameOptions.SetVisible(true);
  }
}

void KestSync::TabStrip_Click() {
  const int selected = TabStrip.SelectedIndex();
  // CurrentTab still names the tab being left, while the strip already holds the new one; that is
  // how leaving "Exclusions" is recognised. It must not be updated before this test. The tab
  // change goes ahead whatever the validation puts into cancel.
  if (selected != kTabExclusions && CurrentTab == kTabExclusions) {
    bool cancel = false;
    ComboExcTable_Validate(cancel);
  }
  ShowTabFrames(selected);
  CurrentTab = selected;
  // Comes last because the state of Go depends on the CurrentTab just stored.
  EnableGo();
}

// Nothing calls this by itself when its inputs change: code that alters the library list, the
// source library or go_running_ has to call it afterwards, or the button and the menu entries keep
// their old state.
void KestSync::EnableGo() {
  const auto& libs = program_.core.Libs;
  // A single library could be the source but would leave no target. While there is no library list
  // at all this is false, and the other conditions decide.
  const bool single_library = libs && libs->Count() == 1;
  // Go is off on the "Exclusions" tab, during a run and without a source library; the combo box
  // gives an empty text when nothing is selected. CurrentTab 0, the value before the first tab
  // change, passes the tab test.
  Button_Go.SetEnabled(CurrentTab < kTabExclusions && !single_library && !go_running_ &&
                       !SourceLibraryCombo.Text().empty());
  // These entries depend on the run alone, not on the tab or the number of libraries.
  for (MenuItem* item : {&MNIntialSetupMain, &MNInitialize, &MNFileRestoreConfig}) {
    item->SetEnabled(!go_running_);
  }
}

// True means refused, and the operator has been told already, so the caller only has to return.
// Without a run it gives false and shows nothing.
bool KestSync::RefusedWhileARunIsUnderWay() {
  if (!go_running_) return false;
  ShowMessageBox(program_,
                 "This cannot be done while a synchronization run is under way - cancel the run "
                 "(Esc or Exit) or wait for it to end.",
                 mb::kExclamation, program_.core.MessageTitle);
  return true;
}

void KestSync::TextBatchSize_LostFocus() {
  // The result goes through SetText and so is cut to the field's four characters: "-5" and "abc"
  // become "0", and a result of "12345" is kept as "1234".
  TextBatchSize.SetText(NonNegativeWholeText(TextBatchSize.Text()));
}

void KestSync::TextRetryCount_LostFocus() {
  TextRetryCount.SetText(NonNegativeWholeText(TextRetryCount.Text()));
}

void KestSync::TextLoopDelay_LostFocus() {
  // Here the sign is dropped instead of the value: "-30" becomes "30", where the batch size and
  // the retry count would become "0".
  TextLoopDelay.SetText(FormatWhole(std::fabs(Val(TextLoopDelay.Text()))));
}

void KestSync::ButtonLock_Click() {
  program_.run.SettingsLocked = !program_.run.SettingsLocked;
  // The flag is flipped first because ApplyLockState reads it. Code that sets SettingsLocked in
  // another way has to call ApplyLockState too, or the window shows the old state.
  ApplyLockState();
}

void KestSync::ApplyLockState() {
  const bool locked = program_.run.SettingsLocked;
  LabelLocked.SetVisible(locked);
  // The list's type is written out because the pointers are of different control types, from which
  // a plain braced list could not deduce a common one.
  for (Control* c : std::initializer_list<Control*>{
           &FrameSourceLibrary, &FrameOptions, &FramePauseTime, &FrameCustomOptions, &LibBox,
           &TableBox, &TVPause, &FrameExclusions, &FrameExclusionButtons, &FrameExcTable}) {
    // Unlocking enables each listed control, whatever its state was before the lock. A control
    // that must stay disabled for another reason has to be disabled again afterwards.
    c->SetEnabled(!locked);
  }
  if (locked) {
    // The caption names what the next click will do, not the present state; LabelLocked shows
    // that.
    ButtonLock.SetCaption("Unlock");
    ButtonLock.SetToolTipText("Unlock the tabs and options so you can change them");
  } else {
    ButtonLock.SetCaption("Lock");
    ButtonLock.SetToolTipText("Lock the tabs and options so you cannot change them");
  }
}

}  // namespace kest::ui
