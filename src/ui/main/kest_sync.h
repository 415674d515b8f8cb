#pragma once
// The main window's form model: every control of the window, as the system names it, its
// menus, its form variables and its handlers. Geometry is in twips as the window is designed;
// the view converts it for the screen.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestSync : public Form {
 public:
  explicit KestSync(Program& program);

  // The tabs of TabStrip, as their indexes.
  static constexpr int kTabGeneral = 1;
  static constexpr int kTabOptions = 2;
  static constexpr int kTabTargets = 3;
  static constexpr int kTabTables = 4;
  static constexpr int kTabPause = 5;
  static constexpr int kTabExclusions = 6;
  // Where the shown tab's frame goes: below the tabs of TabStrip, at the left edge.
  static constexpr int kTabFrameOffsetTop = 360;
  static constexpr int kTabFrameLeft = 30;
  // FrameOptions sits this far up into FrameSourceLibrary.
  static constexpr int kOptionsOverlap = 120;

  // --- The tab strip and the frames it shows ---------------------------------------------------
  ui::TabStrip TabStrip;  // qualified: the member shares the type's name

  // Tab "General"
  Frame FrameSourceLibrary;
  Label SourceLibraryLabel;
  ComboBox SourceLibraryCombo;
  Frame FrameOptions;
  CheckBox CheckLoop;
  Label LabelLoopDelay;
  TextBox TextLoopDelay;
  Label LabelBatchSize;
  TextBox TextBatchSize;
  Label LabelRetryCount;
  TextBox TextRetryCount;
  CheckBox CheckLogMethod;
  CommandButton ButtonLogDir;
  CheckBox CheckLockComputer;
  CheckBox CheckKeepLibs;
  CheckBox CheckUseAlternateDateFormat;

  // Tab "Options"
  Frame FrameCustomOptions;
  CheckBox CheckKestWallLinkReplace;
  CheckBox CheckRMMethod;
  CheckBox CheckPeopleGroupsReplace;
  CheckBox CheckForceTargetDocsrvr;
  CheckBox CheckIncludePGs;
  CheckBox CheckForcePrimaryLib;
  CheckBox CheckNetworkAliasReplace;
  Frame FrameCustomButtons;
  CommandButton ButtonCustomSelect;
  CommandButton ButtonCustomDeselect;
  CommandButton ButtonCustomToggle;

  // Tab "Targets"
  Frame FrameLibrary;
  ListView LibBox;
  Frame FrameLibraryButtons;
  CommandButton ButtonLibSelect;
  CommandButton ButtonLibDeselect;
  CommandButton ButtonLibToggle;

  // Tab "Tables"
  Frame FrameTables;
  ListView TableBox;
  Frame FrameTableButtons;
  CommandButton ButtonTableSelect;
  CommandButton ButtonTableDeselect;
  CommandButton ButtonTableToggle;

  // Tab "Pause"
  Frame FramePause;
  Frame FramePauseTime;
  CheckBox CheckPauseTime;
  TextBox TextPauseStart;
  Label LabelPause;
  TextBox TextPauseEnd;
  TreeView TVPause;
  Frame FramePauseButtons;
  CommandButton ButtonPauseSelect;
  CommandButton ButtonPauseDeselect;
  CommandButton ButtonPauseToggle;

  // Tab "Exclusions"
  Frame FrameExclusions;
  Frame FrameExcTable;
  Label LabelExcTable;
  ComboBox ComboExcTable;
  ListView ColumnBox;
  Frame FrameExclusionButtons;
  CommandButton ButtonExcSelect;
  CommandButton ButtonExcDeselect;
  CommandButton ButtonExcToggle;

  // --- The rows below the tabs -----------------------------------------------------------------
  Frame FrameButtons;
  CommandButton ButtonLock;
  CommandButton Button_Go;
  CommandButton Button_Exit;
  Label LabelLocked;

  Frame FrameCounters;
  Label LabelKestStatus;
  Label LabelTotalText;
  Label LabelTotal;
  Label LabelRemainingText;
  Label LabelRemaining;

  Frame FrameStatus;
  Label LabelStatus;

  Frame FrameInfo;
  Label LabelLibraryName;
  Label LabelPrimaryGroup;
  Label LabelUserName;

  // --- Menus (a caption of "-" is a separator line) --------------------------------------------
  MenuItem MNMenuMain;  // "&File"
  MenuItem MNFileViewLog;
  MenuItem MNFilePurgeLog;
  MenuItem MNFileLine01;
  MenuItem MNFileSaveConfig;
  MenuItem MNFileRestoreConfig;
  MenuItem MNFileLine03;
  MenuItem MNTimeStampLogFile;
  MenuItem MNFileLine02;
  MenuItem MNFileExit;

  MenuItem MNSetupMain;  // "&Setup"
  MenuItem MNIntialSetupMain;
  MenuItem MNSetup;
  MenuItem MNRemove;
  MenuItem MNLine02;
  MenuItem MNExclusionTablesMain;
  MenuArray MNExclusionTables;  // element 0 is designed ("-No tables-")
  MenuItem MNLine07;
  MenuItem MNSetupRightFax;
  MenuItem MNLine03;
  MenuItem MNDisplayPendingRows;
  MenuItem MNLine06;
  MenuItem MNInitialize;

  MenuItem MNHelpMain;  // "&Help"
  MenuItem MNKestOptions;
  MenuItem MNHelpLine01;
  MenuItem MNHelp;

  // Pop-up menus, not in the menu bar.
  MenuItem MNLibMain;    // on LabelLibraryName
  MenuArray MNLibList;   // element 0 is designed ("LibList")
  MenuItem MNTableList;  // on TableBox
  MenuItem MNTableInitialize;
  MenuItem MNLine05;
  MenuItem MNTableSelectAll;
  MenuItem MNTableDeselectAll;
  MenuItem MNLibraryList;  // on LibBox
  MenuItem MNLibrarySelectAll;
  MenuItem MNLibraryDeselectAll;

  // Our own: while a close waits for a cancelled run to unwind, this timer looks again.
  Timer CloseTimer;
  // Our own: while a log viewer started by View Log runs, this timer looks after it, so that its
  // failure is told however late it comes.
  Timer ViewerTimer;

  // --- Form variables ------------------------------------------------------------------------
  bool KeyPreview = true;       // the window sees every key before the focused control
  std::int32_t CurrentTab = 0;  // the tab shown since the last tab change; 0 before the first
  bool ForceSourceReload = false;
  std::string PreviousSourceLibrary;
  bool IsPausing = false;
  std::string PauseStartOnEntry;
  std::string PauseEndOnEntry;
  std::int32_t DelaySecondsLeft = 0;
  std::string PopupTableName;
  std::string CurrentExclusionTable;
  // The source library that start-up could not connect; the window came up without a source.
  std::string UnreachableSource;
  // The order last applied to LibBox and TableBox by a header click (ListView::kAscending or
  // kDescending).
  std::int32_t LibrarySortOrder = 0;
  std::int32_t TableSortOrder = 0;

  // --- Handlers --------------------------------------------------------------------------------
  void TabStrip_Click();
  // Go! can be pressed on every tab but "Exclusions", while a source library is chosen, the
  // installation has more than one library and no run is under way. While one is, the commands
  // that would change the source under it (its setup, removal and seeding, a restored
  // configuration) are disabled too.
  void EnableGo();
  // True, after telling the operator, while a run is under way (also while it only waits between
  // its passes): the commands that would change the source under it refuse then.
  bool RefusedWhileARunIsUnderWay();
  void TextBatchSize_LostFocus();
  void TextRetryCount_LostFocus();
  void TextLoopDelay_LostFocus();
  // The exclusions of the Exclusions tab are saved here when the operator leaves the tab.
  void ComboExcTable_Validate(bool& Cancel);
  // A table picked in the combo: the one shown is saved and the picked one shown at once, not
  // only when the focus leaves the combo.
  void ComboExcTable_Click();

  void ButtonLock_Click();
  void ApplyLockState();
  void Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
  // Closing the window. Cancel non-zero keeps it open.
  void Form_Unload(std::int16_t& Cancel);
  // Unloads the window as code does: runs Form_Unload; true when the window was not kept open.
  bool Unload();
  void CloseTimer_Timer();
  void ViewerTimer_Timer();
  // The system asks the program to end (a signal named `signal_name`: a scheduler's stop,
  // Ctrl+C, a closed terminal). As the Exit button does, a running task is cancelled, the row in
  // hand finished and the batch given back; then, as closing the window does, the program ends
  // in order. No box is shown: nobody may be there to answer it.
  void EndRequestedBySystem(const std::string& signal_name);
  // True while a close waits for a cancelled run to unwind.
  bool ClosePending() const { return close_pending_; }

  // File > Exit: the Exit button's handler.
  void MNFileExit_Click();
  void MNFileViewLog_Click();
  void MNFilePurgeLog_Click();
  void MNTimeStampLogFile_Click();
  void MNHelp_Click();
  // Setup > Initial Setup > Setup Source and Setup > Initialize: the setup window for a library
  // the operator chooses; Setup > Initial Setup > Remove Source.
  void MNSetup_Click();
  void MNInitialize_Click();
  void MNRemove_Click();
  // The table list's pop-up item "Initialize": seeds the queue with PopupTableName's rows.
  // (defined in src/setup/)
  void MNTableInitialize_Click();

  // Ticks every unticked item and unticks every ticked one, first to last.
  static void ToggleItems(ListView& list);

  // --- The lists' selection buttons, pop-up menus and sorting ---------------------------------
  void ButtonCustomSelect_Click();
  void ButtonCustomDeselect_Click();
  void ButtonCustomToggle_Click();
  void ButtonExcSelect_Click();
  void ButtonExcDeselect_Click();
  void ButtonExcToggle_Click();
  void ButtonLibSelect_Click();
  void ButtonLibDeselect_Click();
  void ButtonLibToggle_Click();
  void ButtonPauseSelect_Click();
  void ButtonPauseDeselect_Click();
  void ButtonPauseToggle_Click();
  void ButtonTableSelect_Click();
  void ButtonTableDeselect_Click();
  void ButtonTableToggle_Click();
  void MNLibrarySelectAll_Click();
  void MNLibraryDeselectAll_Click();
  void MNTableSelectAll_Click();
  void MNTableDeselectAll_Click();
  // A click on a column header; `index` counts from 1.
  void LibBox_ColumnClick(int index);
  void TableBox_ColumnClick(int index);
  // A mouse button released over the list, at (x, y) in twips within it.
  void LibBox_MouseUp(std::int16_t Button, std::int16_t Shift, float x, float y);
  void TableBox_MouseUp(std::int16_t Button, std::int16_t Shift, float x, float y);
  // The seven option boxes of the Options tab, in the order the selection buttons treat them.
  std::vector<CheckBox*> CustomOptions();

  // --- Commands that open the secondary windows, and the log location -----------------------
  void ButtonLogDir_Click();
  void MNDisplayPendingRows_Click();
  void MNSetupRightFax_Click();
  void MNKestOptions_Click();
  // An entry of the Setup menu's Exclusions submenu.
  void MNExclusionTables_Click(int Index);

  Program& program() { return program_; }

  // --- Start-up, the Go run, the pause timer and the library and table lists ----------------
  // (defined in src/run/)
  void Form_Load();
  void Form_Activate();
  void Button_Go_Click();
  void Button_Exit_Click();
  void CheckForPause();
  // The pause fields remember what they held when the operator entered them: a time that is no
  // time of day is refused on leaving, and that comes back.
  void TextPauseStart_GotFocus();
  void TextPauseEnd_GotFocus();
  void TextPauseStart_LostFocus();
  void TextPauseEnd_LostFocus();
  void PlaceLibraries();
  void SourceLibraryCombo_GotFocus();
  void SourceLibraryCombo_Click();
  void MNLibList_Click(int index);
  void LabelLibraryName_MouseUp(int button, int shift, float x, float y);
  void FetchTables(const std::string& source_library);
  // File > Restore Configuration and File > Save Configuration.
  void MNFileRestoreConfig_Click();
  void MNFileSaveConfig_Click();
  // --- end of the run block -------------------------------------------------------------------

 private:
  void DesignControls();
  void DesignMenus();
  // Hides the frames of the other tabs and places the tab's own frame(s) in the tab area.
  void ShowTabFrames(int index);
  // Stops the running task at its next check; a second cancel finds nothing running.
  void CancelRun();
  // CancelRun, then the box that tells the operator.
  void RequestCancel();
  void KeyDown(std::int16_t KeyCode, std::int16_t Shift);

  Program& program_;
  bool close_pending_ = false;
  bool go_running_ = false;  // from the click on Go! to the run's end steps
};

}  // namespace kest::ui
