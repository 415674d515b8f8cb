/*
 * Runs the window in which the operator picks a source library and starts database work on it.
 * Show leads to Form_Load, which fills the combo box and selects the current library; that
 * selection runs the click handler, which connects the library and fetches its lists. Making
 * triggers goes through Operate, which puts the surroundings back afterwards, while the setup and
 * initialize commands close the window when they finish. Closing passes through Form_Unload, which
 * hands the status line back to the main window and calls Design, so that the next load finds
 * empty lists and frames of their first size.
 */
#include "ui/dialogs/kest_lib_setup.h"

#include <exception>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "run/screen_fit.h"
#include "ui/key_codes.h"

namespace kest::ui {

namespace {

constexpr std::uint32_t kLightBlue = Rgb(192, 192, 255);
constexpr std::uint32_t kDarkBlue = Rgb(0, 0, 128);

void DesignFrame(Frame& frame, const char* caption, const char* tool_tip, int top, int height) {
  frame.SetCaption(caption);
  frame.SetToolTipText(tool_tip);
  frame.SetBackColor(kLightBlue);
  frame.SetEnabled(true);
  frame.SetGeometry(0, top, KestLibSetup::kClientWidth, height);
}

void DesignButton(CommandButton& button, const char* caption, const char* tool_tip,
                  std::uint32_t colour, int left) {
  button.SetCaption(caption);
  button.SetToolTipText(tool_tip);
  button.SetBackColor(colour);
  button.SetEnabled(true);
  button.SetVisible(true);
  button.SetGeometry(left, 150, 1935, 375);
}

// Prepares the list's design element and leaves the list empty. PlaceEntry sets no colours on the
// boxes it adds.
void DesignList(CheckBoxArray& list) {
  list.Clear();
  CheckBox& box = list.Design();
  box.SetBackColor(kLightBlue);
  box.SetForeColor(kDarkBlue);
  box.SetGeometry(KestLibSetup::kEntryLeft, KestLibSetup::kEntryTop, KestLibSetup::kEntryWidth,
                  KestLibSetup::kRowHeight);
}

}  // namespace

KestLibSetup::KestLibSetup(Program& program) : program_(program) {
  Design();
  // Connected here and not in Design, which runs again at every unload.
  SourceLibraryCombo.OnClick([this] { SourceLibraryCombo_Click(); });
}

// The window as designed; the window variables are not part of it.
void KestLibSetup::Design() {
  SetCaption("Source Library Setup");
  SetBackColor(kLightBlue);
  SetGeometry(0, 0, kClientWidth, kClientHeight);
  SetVisible(false);
  SetEnabled(true);

  DesignFrame(FrameCheckBox, "", "", 0, 720);
  SourceLibraryLabel.SetCaption("Select the &source library:");
  SourceLibraryLabel.SetForeColor(kDarkBlue);
  SourceLibraryLabel.SetGeometry(120, 270, 2000, 255);
  SourceLibraryCombo.Clear();
  SourceLibraryCombo.SetToolTipText(
      "Select the library which will be your validation data source (the other libraries will "
      "be the targets)");
  SourceLibraryCombo.SetGeometry(2160, 210, 3975, 315);

  DesignFrame(FrameLib, "Select Target Libraries",
              "Libraries with a checkmark will be used as target libraries", 720, 690);
  DesignList(LibBox);
  DesignFrame(FrameTable, "Select Tables to be Included",
              "Tables with a checkmark will have triggers created", 1380, 690);
  DesignList(TableBox);
  // The placements go back together with the frame heights set here; PlaceEntry relies on the two
  // matching.
  lib_place_ = {};
  table_place_ = {};

  DesignFrame(FrameButtons, "", "", 1950, 600);
  DesignButton(ButtonBuildLib, "Setup Library",
               "Press this button to setup KestSync in the source library", Rgb(128, 255, 128),
               120);
  DesignButton(ButtonBuildTriggers, "&Make Triggers",
               "Press this button to re-create the KestSync triggers in the Source Library",
               Rgb(255, 255, 192), 2160);
  DesignButton(ButtonCancel, "&Close",
               "Press the Close button to exit this form without processing.", Rgb(255, 128, 128),
               4200);

  // The last frame ends at the bottom of the client area: 2550 + 750 = 3300, which is
  // kClientHeight.
  DesignFrame(FrameStatus, "", "", 2550, 750);
  LabelStatus.SetCaption("");
  LabelStatus.SetGeometry(60, 150, 6135, 540);
}

bool KestLibSetup::InitializeMode() const {
  return program_.setup.SetupMode == "Initialize";
}

void KestLibSetup::Show() {
  if (!Loaded()) {
    // Set before Form_Load because the load may call Unload, which clears the flag again. Setting
    // it afterwards would leave a closed window marked as loaded.
    SetLoaded(true);
    Form_Load();
    return;
  }
  SetVisible(true);
}

void KestLibSetup::Form_Load() {
  Program& p = program_;
  UiPort& ui = *p.ports.ui;
  SetStatus(p, "Loading form...");
  ui.SetBusyPointer(true);
  ui.PumpEvents();

  const bool initialize = InitializeMode();
  SetCaption(initialize ? "Initialize tables" : "Source Library Setup");
  FrameTable.SetCaption(initialize ? "Select Tables to be Initialized"
                                   : "Select Tables to be Included");
  ButtonBuildLib.SetCaption(initialize ? "Initialize" : "Setup Library");
  ButtonBuildTriggers.SetVisible(!initialize);

  // From here on status texts go to this window. UnloadDone must be false before the load can fail
  // below, since Form_Unload gives the status line back only while it is false.
  SetStatusForm(p, *this, LabelStatus);
  SetVisible(false);
  UnloadDone = false;
  // The lists were emptied by Design, so an old name here could make FetchTables take them for
  // already built.
  LastFetchedSource = "";

  SourceLibraryCombo.Clear();
  if (auto& libs = p.core.Libs) {
    const std::int32_t count = libs->Count();
    for (std::int32_t i = 1; i <= count; ++i) {
      auto library = libs->Item(i);
      // Items are numbered from 1. One without an object still gets a blank entry, which the
      // selection loop and the click handler both pass over.
      SourceLibraryCombo.AddItem(library ? UCase(library->Name()) : "");
    }
  }
  // Selecting the current library connects it and fetches its lists.
  const std::string current = UCase(CurrentLibraryName(p));
  for (int i = 0; i < SourceLibraryCombo.Count(); ++i) {
    if (!current.empty() && SourceLibraryCombo.Entry(i) == current) {
      SourceLibraryCombo.SetListIndex(i);
      break;
    }
  }
  if (SourceLibraryCombo.ListIndex() < 0) {
    ShowMessageBox(p,
                   "Error: Unable to load form - no library can be identified as the source "
                   "library",
                   mb::kExclamation, p.core.MessageTitle);
    Unload();
    return;
  }
  if (p.core.Ended) return;
  // Fetches the lists even when the click handler returned early, for instance because its
  // connection failed.
  FetchTables(CurrentLibraryName(p));

  KestSync& main = p.KestSync;
  main.SetEnabled(false);
  // Centred over the main window, at the height the lists may have given it, and all of it on
  // the screen: the window is wider than the narrow main window, which may stand at the
  // screen's edge.
  const Rect& m = main.Geometry();
  const Rect& g = Geometry();
  // With a main window at left 1000 and 4000 wide, centring gives 1000 + 2000 - 3127 = -127, a
  // place KeptOnScreen has to correct.
  const auto [left, top] = KeptOnScreen(ui, m.left + m.width / 2 - g.width / 2,
                                        m.top + m.height / 2 - g.height / 2, g.width, g.height);
  SetGeometry(left, top, g.width, g.height);
  SetVisible(true);
  SetStatus(p, "Waiting for user input");
  ui.SetBusyPointer(false);
  ui.PumpEvents();
  SetFocus();
}

void KestLibSetup::SourceLibraryCombo_Click() {
  Program& p = program_;
  const std::string source = SourceLibraryCombo.Text();
  if (source.empty() || SourceLibraryCombo.ListIndex() < 0) return;
  // A failed connection returns before the fetch, so this handler does not refill the lists for a
  // library that was not reached.
  if (!ConnectLibrary(p, source)) return;
  FetchTables(source);
}

void KestLibSetup::InvertTicks(CheckBoxArray& list) {
  for (int i = 0; i < list.Count(); ++i) {
    CheckBox& box = list.Item(i);
    box.SetValue(box.Value() == 1 ? 0 : 1);
  }
}

void KestLibSetup::Form_KeyDown(std::int16_t KeyCode, std::int16_t) {
  if (KeyCode == keys::kF11) InvertTicks(TableBox);
  if (KeyCode == keys::kF12) InvertTicks(LibBox);
}

void KestLibSetup::Operate(const std::function<void()>& steps, bool closing_separator) {
  Program& p = program_;
  UiPort& ui = *p.ports.ui;
  CoreState& core = p.core;
  // There may be no status label, in which case an empty text is saved.
  Label* status = StatusFormLabel(p);
  const std::string saved_status = status ? status->Caption() : "";
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  const std::string entry_library = CurrentLibraryName(p);
  CheckBox& verbose = p.KestSync.CheckLogMethod;
  const int saved_verbose = verbose.Value();
  verbose.SetValue(1);

  // Exceptions stop here, so that the restoring steps below run after a failure too.
  try {
    steps();
  } catch (const std::exception& e) {
    ReportError(p, -1, kProgramName, e.what());
  }

  // Ended is tested twice: first so that an ended program does not connect, then because the
  // attempt itself may end it, and then no message should follow.
  if (!core.Ended && !ConnectLibrary(p, entry_library) && !core.Ended) {
    ShowMessageBox(p, "Error: unable to connect to library " + entry_library, mb::kCritical,
                   core.MessageTitle);
  }
  verbose.SetValue(saved_verbose);
  if (closing_separator) WriteLog(p, LogSeparator);
  // The label is looked up again instead of reusing the earlier pointer, because the steps may
  // have changed which label carries the status, or left none.
  if (Label* now = StatusFormLabel(p)) now->SetCaption(saved_status);
  ui.SetBusyPointer(false);
  ui.PumpEvents();
}

void KestLibSetup::ButtonBuildTriggers_Click() {
  // No second command of the window can start while the triggers are made.
  SetEnabled(false);
  Operate([this] { MakeTriggers(); }, true);
  // Operate catches standard exceptions, so this line is reached after such a failure and the
  // window does not stay disabled.
  SetEnabled(true);
}

void KestLibSetup::MakeTriggers() {
  Program& p = program_;
  CoreState& core = p.core;
  const std::string source = SourceLibraryCombo.Text();
  // The combo box, not the current library, names the source. Connecting comes first because
  // HasNeedsUpdating and the name used below describe the library that is current.
  if (!ConnectLibrary(p, source)) {
    if (!core.Ended) {
      ShowMessageBox(p, "Error: Unable to connect KestSync to library " + source, mb::kCritical,
                     core.MessageTitle);
    }
    return;
  }
  const std::string library = CurrentLibraryName(p);
  if (!core.HasNeedsUpdating) {
    ShowMessageBox(p,
                   "Error: KestSync does not appear to be installed in library " + library +
                       " - if you wish for this library to be your Source Library, "
                       "please run Setup - Initial Setup - Setup Source",
                   mb::kExclamation, core.MessageTitle);
    return;
  }
  if (ShowMessageBox(p,
                     "This procedure will re-install the KestSync Triggers in library " + library +
                         ". \r\n\r\nAre you absolutely certain that you want to do this?",
                     mb::kYesNo | mb::kQuestion, core.MessageTitle) != mb::kAnswerYes) {
    return;
  }
  if (CreateTriggers(library)) {
    // The main window fetches its tables again only after the triggers were created.
    if (!core.Ended) p.KestSync.FetchTables(library);
  } else if (!core.Ended) {
    ShowMessageBox(p,
                   "Error: Unable to complete the setup of KestSync in library " + library +
                       " - trigger creation unsuccessful",
                   mb::kCritical, core.MessageTitle);
  }
}

void KestLibSetup::ButtonBuildLib_Click() {
  try {
    if (InitializeMode()) {
      TableInitialize();
    } else {
      BuildLibrary();
    }
  } catch (const std::exception& e) {
    ReportError(program_, -1, kProgramName, e.what());
  }
  // The window closes after either command, whether it succeeded, gave up or threw a standard
  // exception.
  Unload();
}

void KestLibSetup::ButtonCancel_Click() {
  Unload();
}

void KestLibSetup::Unload() {
  std::int16_t cancel = 0;
  Form_Unload(cancel);
}

void KestLibSetup::Form_Unload(std::int16_t&) {
  Program& p = program_;
  // Guards the steps that touch the main window, so a repeated unload does not take the focus or
  // the status line a second time. The main window is enabled before SetFocus, since a disabled
  // window cannot take the focus.
  if (!UnloadDone) {
    SetVisible(false);
    p.KestSync.SetEnabled(true);
    p.KestSync.SetFocus();
    p.ports.ui->SetBusyPointer(false);
    SetStatusForm(p, p.KestSync, p.KestSync.LabelStatus);
    UnloadDone = true;
  }
  // The controls go with the window: the next opening starts from the design.
  Design();
  SetLoaded(false);
}

// The frames keep the height that earlier entries gave them; only Design takes it back. Because
// PlaceEntry compares each new row with the present height, refilling a frame that has already
// grown does not make it grow twice.
void KestLibSetup::ClearList(CheckBoxArray& list) {
  list.Clear();
  (&list == &LibBox ? lib_place_ : table_place_) = {};
}

void KestLibSetup::PlaceEntry(CheckBoxArray& list, const std::string& caption, bool ticked) {
  const bool targets = &list == &LibBox;
  Frame& frame = targets ? FrameLib : FrameTable;
  Placement& at = targets ? lib_place_ : table_place_;
  // The row is changed only when a further entry arrives, so exactly three entries do not open an
  // empty second row.
  if (at.column == kEntriesPerRow) {
    at.row_top += kRowHeight;
    at.column = 0;
    // With the designed height of 690, the fourth entry moves row_top from 240 to 495; 495 + 255 =
    // 750 reaches the bottom, so the frame grows to 945. The seventh gives 750 + 255 = 1005 and a
    // height of 1200.
    if (at.row_top + kRowHeight >= frame.Geometry().height) {
      const auto grow = [](Control& c, int by_height, int by_top) {
        const Rect& g = c.Geometry();
        c.SetGeometry(g.left, g.top + by_top, g.width, g.height + by_height);
      };
      grow(frame, kRowHeight, 0);
      grow(*this, kRowHeight, 0);
      // The table frame lies below the target frame, so it moves down only when the target list
      // grows. The buttons and the status frame lie below both and move in either case.
      if (targets) grow(FrameTable, 0, kRowHeight);
      grow(FrameButtons, 0, kRowHeight);
      grow(FrameStatus, 0, kRowHeight);
    }
  }
  CheckBox& box = list.Add();
  box.SetValue(ticked ? 1 : 0);
  // The frame's width is shared by three columns: 6255 / 3 = 2085, so entries start at 120, 2205
  // and 4290. Each is 2000 wide, which leaves 85 between neighbours.
  box.SetGeometry(kEntryLeft + at.column * (frame.Geometry().width / kEntriesPerRow), at.row_top,
                  kEntryWidth, kRowHeight);
  box.SetCaption(caption);
  box.SetVisible(true);
  ++at.column;
}

}  // namespace kest::ui
