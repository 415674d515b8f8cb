#pragma once
// The setup window: the operator picks a source library, its targets and its tables, and then
// sets the product up in the library ("Setup Library"), makes its queue triggers again ("&Make
// Triggers") or seeds its queue ("Initialize"). The main window's Setup Source and Initialize
// commands open it modeless; while it is open it carries the status line and the main window
// is disabled. Geometry is in twips as the window is designed.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestLibSetup : public Form {
 public:
  explicit KestLibSetup(Program& program);

  // The design: a list entry's place and size, and the frames the lists sit in.
  static constexpr int kEntryLeft = 120;
  static constexpr int kEntryTop = 240;
  static constexpr int kEntryWidth = 2000;
  static constexpr int kRowHeight = 255;
  static constexpr int kEntriesPerRow = 3;
  static constexpr int kClientWidth = 6255;
  static constexpr int kClientHeight = 3300;

  Frame FrameCheckBox;
  Label SourceLibraryLabel;
  ComboBox SourceLibraryCombo;
  Frame FrameLib;
  CheckBoxArray LibBox;  // the target libraries
  Frame FrameTable;
  CheckBoxArray TableBox;  // the candidate tables
  Frame FrameButtons;
  CommandButton ButtonBuildLib;
  CommandButton ButtonBuildTriggers;  // the window's default button (Enter)
  CommandButton ButtonCancel;         // the window's cancel button (Esc)
  Frame FrameStatus;
  Label LabelStatus;

  // Window variables: they outlive a closing and the load resets them.
  std::string LastFetchedSource;  // the source whose lists the last completed fetch built
  bool UnloadDone = false;        // the closing steps have run

  // Opens the window as the main window's commands do: loads it unless it is loaded, which
  // shows it unless the load had to close it again.
  void Show();
  // Any mode but "Initialize" is Setup mode.
  bool InitializeMode() const;

  // --- Handlers ------------------------------------------------------------------------------
  void Form_Load();
  void SourceLibraryCombo_Click();
  // F11 inverts the ticks of the table list, F12 those of the target list.
  void Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
  void ButtonBuildTriggers_Click();
  void ButtonBuildLib_Click();
  void ButtonCancel_Click();
  // The closing steps. An unload is never refused.
  void Form_Unload(std::int16_t& Cancel);
  // Closes the window as code does: the closing steps, then the window goes back to its design.
  void Unload();

  // --- Operations (defined in src/setup/) ----------------------------------------------------
  // Fills the target and table lists for the source; nothing when it built them last.
  void FetchTables(const std::string& source_library);
  // Installs the queue triggers of the ticked tables in the current library; false when it
  // stopped before its table loop or met an unexpected error.
  bool CreateTriggers(const std::string& source_library);
  // Sets the product up in the source library: queue and exclusion tables, triggers.
  void BuildLibrary();
  // Seeds the queue with the existing rows of the ticked tables for the ticked targets.
  void TableInitialize();

  Program& program() { return program_; }

 private:
  void Design();
  // Runs one of the window's database operations with the hourglass and Verbose Logging on, so
  // that all it does is logged; afterwards, whatever happened, the library current before is
  // current again and Verbose Logging, the status line and the pointer are as they were.
  void Operate(const std::function<void()>& steps, bool closing_separator);
  // The steps of "&Make Triggers" between its preparation and its closing.
  void MakeTriggers();
  // The operator's ticks inverted: a ticked box becomes unticked, any other box ticked.
  static void InvertTicks(CheckBoxArray& list);
  // Empties a list; its next entry goes to the first place again.
  void ClearList(CheckBoxArray& list);
  // Places the next entry of a list: three to a row, the frame and the window growing by a row
  // when a new row reaches the frame's bottom, and the frames below moving down.
  void PlaceEntry(CheckBoxArray& list, const std::string& caption, bool ticked);

  struct Placement {
    int row_top = kEntryTop;
    int column = 0;
  };
  Placement lib_place_;
  Placement table_place_;
  Program& program_;
};

}  // namespace kest::ui
