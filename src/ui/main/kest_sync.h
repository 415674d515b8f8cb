#pragma once
// The main window's form model: its controls, as the system names them, and its handlers.

#include <cstdint>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestSync : public Form {
 public:
  explicit KestSync(Program& program) : program_(program) {}

  // --- Controls the logic reads and writes -------------------------------------------------
  ui::TabStrip TabStrip;  // qualified: the member shares the type's name
  Label LabelStatus;
  Label LabelTotal;
  Label LabelRemaining;
  Label LabelLibraryName;
  Label LabelUserName;
  Label LabelPrimaryGroup;
  Label LabelKestStatus;
  Label LabelLocked;

  CommandButton Button_Go;
  CommandButton Button_Exit;
  CommandButton ButtonLock;
  CommandButton ButtonLogDir;

  MenuItem MNTimeStampLogFile;
  MenuItem MNSetupMain;
  MenuArray MNLibList;

  ComboBox SourceLibraryCombo;
  ListView LibBox;
  ListView TableBox;
  TreeView TVPause;

  CheckBox CheckLoop;
  CheckBox CheckLogMethod;
  CheckBox CheckLockComputer;
  CheckBox CheckKeepLibs;
  CheckBox CheckUseAlternateDateFormat;
  CheckBox CheckPeopleGroupsReplace;
  CheckBox CheckNetworkAliasReplace;
  CheckBox CheckKestWallLinkReplace;
  CheckBox CheckIncludePGs;
  CheckBox CheckForcePrimaryLib;
  CheckBox CheckForceTargetDocsrvr;
  CheckBox CheckRMMethod;
  CheckBox CheckPauseTime;

  TextBox TextLoopDelay;
  TextBox TextBatchSize;
  TextBox TextRetryCount;
  TextBox TextPauseStart;
  TextBox TextPauseEnd;

  Frame FrameSourceLibrary;
  Frame FrameOptions;
  Frame FramePauseTime;
  Frame FrameCustomOptions;
  Frame FrameExclusions;
  Frame FrameExclusionButtons;
  Frame FrameExcTable;

  // --- Form variables ------------------------------------------------------------------------
  bool ForceSourceReload = false;
  std::string PreviousSourceLibrary;
  bool IsPausing = false;
  std::int32_t DelaySecondsLeft = 0;

  Program& program() { return program_; }

  // --- Start-up, the Go run, the pause timer and the library and table lists ----------------
  // (defined in src/run/)
  void Form_Load();
  void Form_Activate();
  void Button_Go_Click();
  void Button_Exit_Click();
  void CheckForPause();
  void TextPauseStart_LostFocus();
  void TextPauseEnd_LostFocus();
  void PlaceLibraries();
  void SourceLibraryCombo_GotFocus();
  void SourceLibraryCombo_Click();
  void MNLibList_Click(int index);
  void LabelLibraryName_MouseUp(int button, int shift, float x, float y);
  void FetchTables(const std::string& source_library);
  // --- end of the run block -------------------------------------------------------------------

 private:
  Program& program_;
};

}  // namespace kest::ui
