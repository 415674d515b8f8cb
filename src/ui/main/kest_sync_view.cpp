/*
 * Builds the main window's Qt widgets around the KestSync model held by Program and keeps the two
 * in step. The constructor makes the tabs, lower rows and menus through one Bindings object, which
 * ties widgets to model controls and routes clicks and focus changes to the model's handlers.
 * BindForm then carries the form's own state, such as size, place and visibility, from model to
 * window. Moves, close requests, key presses and clicks on the library name travel back through
 * the event overrides. The shared applying_geometry_ and placed_at_ stop the two directions from
 * setting each other off.
 */
#include "ui/main/kest_sync_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QWindow>

#include "core/program.h"
#include "ui/qt/key_map.h"

namespace kest::ui {

namespace {

// Returns the widget with its own type, so a control can be created, named and passed on in one
// expression. The names matter at run time: the style sheet and eventFilter both pick out a label
// by its object name.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

KestSyncView::KestSyncView(Program& program, QWidget* parent)
    : QMainWindow(parent), program_(program) {
  // The bold rule finds its label by object name, so it stops working if the name given in
  // BuildLowerRows changes.
  setStyleSheet(qt::WindowStyleSheet() +
                QStringLiteral("QLabel#LabelLocked { font-weight: bold; }"));

  auto* central = Named(new QWidget(this), "KestSyncClientArea");
  setCentralWidget(central);
  BuildTabs(central);
  BuildLowerRows(central);
  BuildMenus();
  // Comes after the building steps so that the form's state is applied to a window that already
  // has its controls and menus.
  BindForm();
  // Key preview: every key pressed in the window reaches its window handle first, once,
  // before the focused control.
  create();
  // windowHandle() is null until create() has made the native window, so the filter cannot be
  // installed earlier.
  windowHandle()->installEventFilter(this);
}

KestSyncView::~KestSyncView() = default;

// Menus are looked up by the address of their model item, so the items must stay where they are in
// memory. An item that was never registered gives null, which the caller has to check.
QMenu* KestSyncView::MenuOf(const MenuItem& model) const {
  const auto it = menus_.find(&model);
  return it == menus_.end() ? nullptr : it->second;
}

// The frames of all tabs are children of the same central widget, not pages owned by the tab
// strip. The strip itself only reports a click to TabStrip_Click.
void KestSyncView::BuildTabs(QWidget* central) {
  KestSync& m = program_.KestSync;
  qt::Bindings& b = bindings_;

  // The tab strip is made first, so the frames of the tabs lie over its page.
  Named(b.TabStrip(m.TabStrip, central, [&m] { m.TabStrip_Click(); }), "TabStrip");

  // Tab "General".
  QGroupBox* source = Named(b.Frame(m.FrameSourceLibrary, central), "FrameSourceLibrary");
  QLabel* source_label = Named(b.Label(m.SourceLibraryLabel, source), "SourceLibraryLabel");
  // As the label's buddy, the combo box receives the focus when the label's mnemonic key is
  // pressed.
  source_label->setBuddy(
      Named(b.ComboBox(m.SourceLibraryCombo, source, [&m] { m.SourceLibraryCombo_GotFocus(); }),
            "SourceLibraryCombo"));

  QGroupBox* options = Named(b.Frame(m.FrameOptions, central), "FrameOptions");
  Named(b.CheckBox(m.CheckLoop, options), "CheckLoop");
  QLabel* delay = Named(b.Label(m.LabelLoopDelay, options), "LabelLoopDelay");
  // The callback runs when the focus leaves the box, so the model handles a finished entry and not
  // every keystroke.
  delay->setBuddy(Named(b.TextBox(m.TextLoopDelay, options, [&m] { m.TextLoopDelay_LostFocus(); }),
                        "TextLoopDelay"));
  QLabel* batch = Named(b.Label(m.LabelBatchSize, options), "LabelBatchSize");
  batch->setBuddy(Named(b.TextBox(m.TextBatchSize, options, [&m] { m.TextBatchSize_LostFocus(); }),
                        "TextBatchSize"));
  Named(b.Label(m.LabelRetryCount, options), "LabelRetryCount");
  Named(b.TextBox(m.TextRetryCount, options, [&m] { m.TextRetryCount_LostFocus(); }),
        "TextRetryCount");
  Named(b.CheckBox(m.CheckLogMethod, options), "CheckLogMethod");
  Named(b.Button(m.ButtonLogDir, options, [&m] { m.ButtonLogDir_Click(); }), "ButtonLogDir");
  Named(b.CheckBox(m.CheckLockComputer, options), "CheckLockComputer");
  Named(b.CheckBox(m.CheckKeepLibs, options), "CheckKeepLibs");
  Named(b.CheckBox(m.CheckUseAlternateDateFormat, options), "CheckUseAlternateDateFormat");

  // The selection buttons of a tab act on its list.
  using Click = void (KestSync::*)();
  // One helper serves the five tabs that have selection buttons; the handlers come in as member
  // pointers. Object names are put together from the prefix, so "ButtonLib" gives ButtonLibSelect,
  // ButtonLibDeselect and ButtonLibToggle.
  const auto selection_buttons =
      [&b, &m](Frame& frame_model, QWidget* parent, const char* frame_name,
               const std::string& prefix, CommandButton& select, CommandButton& deselect,
               CommandButton& toggle, Click on_select, Click on_deselect, Click on_toggle) {
        QGroupBox* frame = Named(b.Frame(frame_model, parent), frame_name);
        // The member pointer is captured by value because the helper's parameters are gone by the
        // time the button is clicked. The model is captured by reference and must outlive the
        // button.
        b.Button(select, frame, [&m, on_select] {
           (m.*on_select)();
         })->setObjectName(QString::fromStdString(prefix + "Select"));
        b.Button(deselect, frame, [&m, on_deselect] {
           (m.*on_deselect)();
         })->setObjectName(QString::fromStdString(prefix + "Deselect"));
        b.Button(toggle, frame, [&m, on_toggle] {
           (m.*on_toggle)();
         })->setObjectName(QString::fromStdString(prefix + "Toggle"));
      };

  // Tab "Options".
  QGroupBox* custom = Named(b.Frame(m.FrameCustomOptions, central), "FrameCustomOptions");
  Named(b.CheckBox(m.CheckKestWallLinkReplace, custom), "CheckKestWallLinkReplace");
  Named(b.CheckBox(m.CheckRMMethod, custom), "CheckRMMethod");
  Named(b.CheckBox(m.CheckPeopleGroupsReplace, custom), "CheckPeopleGroupsReplace");
  Named(b.CheckBox(m.CheckForceTargetDocsrvr, custom), "CheckForceTargetDocsrvr");
  Named(b.CheckBox(m.CheckIncludePGs, custom), "CheckIncludePGs");
  Named(b.CheckBox(m.CheckForcePrimaryLib, custom), "CheckForcePrimaryLib");
  Named(b.CheckBox(m.CheckNetworkAliasReplace, custom), "CheckNetworkAliasReplace");
  selection_buttons(m.FrameCustomButtons, custom, "FrameCustomButtons", "ButtonCustom",
                    m.ButtonCustomSelect, m.ButtonCustomDeselect, m.ButtonCustomToggle,
                    &KestSync::ButtonCustomSelect_Click, &KestSync::ButtonCustomDeselect_Click,
                    &KestSync::ButtonCustomToggle_Click);

  // Tab "Targets".
  QGroupBox* library = Named(b.Frame(m.FrameLibrary, central), "FrameLibrary");
  // The header index goes unchanged to SortByColumn, which subtracts 1, so the binding has to
  // count headers from 1.
  Named(b.ListView(
            m.LibBox, library, [&m](int index) { m.LibBox_ColumnClick(index); },
            [&m](std::int16_t button, std::int16_t shift, float x, float y) {
              m.LibBox_MouseUp(button, shift, x, y);
            }),
        "LibBox");
  selection_buttons(m.FrameLibraryButtons, library, "FrameLibraryButtons", "ButtonLib",
                    m.ButtonLibSelect, m.ButtonLibDeselect, m.ButtonLibToggle,
                    &KestSync::ButtonLibSelect_Click, &KestSync::ButtonLibDeselect_Click,
                    &KestSync::ButtonLibToggle_Click);

  // Tab "Tables".
  QGroupBox* tables = Named(b.Frame(m.FrameTables, central), "FrameTables");
  // The x and y passed on here end up in TableBox.HitTest, so the binding and the hit test must
  // use the same unit. A mismatch would pick the wrong row for the pop-up menu.
  Named(b.ListView(
            m.TableBox, tables, [&m](int index) { m.TableBox_ColumnClick(index); },
            [&m](std::int16_t button, std::int16_t shift, float x, float y) {
              m.TableBox_MouseUp(button, shift, x, y);
            }),
        "TableBox");
  selection_buttons(m.FrameTableButtons, tables, "FrameTableButtons", "ButtonTable",
                    m.ButtonTableSelect, m.ButtonTableDeselect, m.ButtonTableToggle,
                    &KestSync::ButtonTableSelect_Click, &KestSync::ButtonTableDeselect_Click,
                    &KestSync::ButtonTableToggle_Click);

  // Tab "Pause".
  QGroupBox* pause = Named(b.Frame(m.FramePause, central), "FramePause");
  // This frame is a child of the Pause frame, so it is hidden and disabled together with it.
  QGroupBox* pause_time = Named(b.Frame(m.FramePauseTime, pause), "FramePauseTime");
  Named(b.CheckBox(m.CheckPauseTime, pause_time), "CheckPauseTime");
  // The order of the two callbacks counts: the first runs when the focus leaves the box, the
  // second when it arrives.
  Named(b.TextBox(
            m.TextPauseStart, pause_time, [&m] { m.TextPauseStart_LostFocus(); },
            [&m] { m.TextPauseStart_GotFocus(); }),
        "TextPauseStart");
  Named(b.Label(m.LabelPause, pause_time), "LabelPause");
  Named(b.TextBox(
            m.TextPauseEnd, pause_time, [&m] { m.TextPauseEnd_LostFocus(); },
            [&m] { m.TextPauseEnd_GotFocus(); }),
        "TextPauseEnd");
  Named(b.TreeView(m.TVPause, pause), "TVPause");
  selection_buttons(m.FramePauseButtons, pause, "FramePauseButtons", "ButtonPause",
                    m.ButtonPauseSelect, m.ButtonPauseDeselect, m.ButtonPauseToggle,
                    &KestSync::ButtonPauseSelect_Click, &KestSync::ButtonPauseDeselect_Click,
                    &KestSync::ButtonPauseToggle_Click);

  // Tab "Exclusions".
  QGroupBox* exclusions = Named(b.Frame(m.FrameExclusions, central), "FrameExclusions");
  QGroupBox* exc_table = Named(b.Frame(m.FrameExcTable, exclusions), "FrameExcTable");
  QLabel* exc_label = Named(b.Label(m.LabelExcTable, exc_table), "LabelExcTable");
  // A pick in the combo (ComboExcTable_Click) saves the table shown and loads the picked one;
  // the focus moving on has nothing left to do.
  exc_label->setBuddy(Named(b.ComboBox(m.ComboExcTable, exc_table), "ComboExcTable"));
  // Bound without header or mouse callbacks, so unlike the target and table lists it has no
  // sorting by column and no pop-up menu here.
  Named(b.ListView(m.ColumnBox, exclusions), "ColumnBox");
  selection_buttons(m.FrameExclusionButtons, exclusions, "FrameExclusionButtons", "ButtonExc",
                    m.ButtonExcSelect, m.ButtonExcDeselect, m.ButtonExcToggle,
                    &KestSync::ButtonExcSelect_Click, &KestSync::ButtonExcDeselect_Click,
                    &KestSync::ButtonExcToggle_Click);
}

// These frames are made directly on the central widget and belong to no tab.
void KestSyncView::BuildLowerRows(QWidget* central) {
  KestSync& m = program_.KestSync;
  qt::Bindings& b = bindings_;

  QGroupBox* buttons = Named(b.Frame(m.FrameButtons, central), "FrameButtons");
  Named(b.Button(m.ButtonLock, buttons, [&m] { m.ButtonLock_Click(); }), "ButtonLock");
  Named(b.Button(m.Button_Go, buttons, [&m] { m.Button_Go_Click(); }), "Button_Go");
  Named(b.Button(m.Button_Exit, buttons, [&m] { m.Button_Exit_Click(); }), "Button_Exit");
  Named(b.Label(m.LabelLocked, buttons), "LabelLocked");

  // A batch counts down its rows, and every row it copies makes the target library current and
  // then the source again: those labels are drawn at a pace, not for every row.
  QGroupBox* counters = Named(b.Frame(m.FrameCounters, central), "FrameCounters");
  Named(b.PacedLabel(m.LabelKestStatus, counters), "LabelKestStatus");
  Named(b.Label(m.LabelTotalText, counters), "LabelTotalText");
  Named(b.PacedLabel(m.LabelTotal, counters), "LabelTotal");
  Named(b.Label(m.LabelRemainingText, counters), "LabelRemainingText");
  Named(b.PacedLabel(m.LabelRemaining, counters), "LabelRemaining");

  QGroupBox* status = Named(b.Frame(m.FrameStatus, central), "FrameStatus");
  Named(b.Label(m.LabelStatus, status), "LabelStatus");

  QGroupBox* info = Named(b.Frame(m.FrameInfo, central), "FrameInfo");
  // A long library, group or user name is cut visibly and shown whole in the tooltip.
  QLabel* library_name = Named(b.ElidedLabel(m.LabelLibraryName, info, true), "LabelLibraryName");
  // A label has no click signal, so the window watches its events. eventFilter recognises it by
  // the name given just above.
  library_name->installEventFilter(this);
  Named(b.ElidedLabel(m.LabelPrimaryGroup, info, true), "LabelPrimaryGroup");
  Named(b.ElidedLabel(m.LabelUserName, info, true), "LabelUserName");

  b.Timer(m.CloseTimer, this, [&m] { m.CloseTimer_Timer(); });
  b.Timer(m.ViewerTimer, this, [&m] { m.ViewerTimer_Timer(); });
}

// Menus that have to be found again from their model item are recorded in menus_, while single
// entries are only bound. The shortcut loops at the end depend on all the menus having been built.
void KestSyncView::BuildMenus() {
  KestSync& m = program_.KestSync;
  qt::Bindings& b = bindings_;
  QMenuBar* bar = menuBar();

  const auto top_menu = [this, bar, &b](MenuItem& model, const char* name) {
    QMenu* menu = Named(b.Submenu(model, nullptr), name);
    // Giving a widget a new parent without flags would clear its window flags and turn the menu
    // into an ordinary child widget, so its own flags are passed back. The parent is needed
    // because the menu bar does not take ownership, and because findChildren below searches from
    // the window.
    menu->setParent(this, menu->windowFlags());
    bar->addMenu(menu);
    menus_[&model] = menu;
    return menu;
  };
  // An entry given nullptr has an empty handler and does nothing of its own when chosen.
  const auto item = [&b](MenuItem& model, QMenu* menu, const char* name,
                         std::function<void()> on_click) {
    Named(b.MenuItem(model, menu, std::move(on_click)), name);
  };
  const auto sub_menu = [this, &b](MenuItem& model, QMenu* parent, const char* name) {
    QMenu* menu = Named(b.Submenu(model, parent), name);
    menus_[&model] = menu;
    return menu;
  };

  QMenu* file = top_menu(m.MNMenuMain, "MNMenuMain");
  item(m.MNFileViewLog, file, "MNFileViewLog", [&m] { m.MNFileViewLog_Click(); });
  item(m.MNFilePurgeLog, file, "MNFilePurgeLog", [&m] { m.MNFilePurgeLog_Click(); });
  item(m.MNFileLine01, file, "MNFileLine01", nullptr);
  item(m.MNFileSaveConfig, file, "MNFileSaveConfig", [&m] { m.MNFileSaveConfig_Click(); });
  item(m.MNFileRestoreConfig, file, "MNFileRestoreConfig", [&m] { m.MNFileRestoreConfig_Click(); });
  item(m.MNFileLine03, file, "MNFileLine03", nullptr);
  item(m.MNTimeStampLogFile, file, "MNTimeStampLogFile", [&m] { m.MNTimeStampLogFile_Click(); });
  item(m.MNFileLine02, file, "MNFileLine02", nullptr);
  item(m.MNFileExit, file, "MNFileExit", [&m] { m.MNFileExit_Click(); });

  QMenu* setup = top_menu(m.MNSetupMain, "MNSetupMain");
  QMenu* initial = sub_menu(m.MNIntialSetupMain, setup, "MNIntialSetupMain");
  item(m.MNSetup, initial, "MNSetup", [&m] { m.MNSetup_Click(); });
  item(m.MNRemove, initial, "MNRemove", [&m] { m.MNRemove_Click(); });
  item(m.MNLine02, setup, "MNLine02", nullptr);
  QMenu* exclusion_tables = sub_menu(m.MNExclusionTablesMain, setup, "MNExclusionTablesMain");
  // All entries of the array share one handler, which tells them apart by the index.
  b.MenuArray(m.MNExclusionTables, exclusion_tables,
              [&m](int index) { m.MNExclusionTables_Click(index); });
  item(m.MNLine07, setup, "MNLine07", nullptr);
  item(m.MNSetupRightFax, setup, "MNSetupRightFax", [&m] { m.MNSetupRightFax_Click(); });
  item(m.MNLine03, setup, "MNLine03", nullptr);
  item(m.MNDisplayPendingRows, setup, "MNDisplayPendingRows",
       [&m] { m.MNDisplayPendingRows_Click(); });
  item(m.MNLine06, setup, "MNLine06", nullptr);
  item(m.MNInitialize, setup, "MNInitialize", [&m] { m.MNInitialize_Click(); });

  QMenu* help = top_menu(m.MNHelpMain, "MNHelpMain");
  item(m.MNKestOptions, help, "MNKestOptions", [&m] { m.MNKestOptions_Click(); });
  item(m.MNHelpLine01, help, "MNHelpLine01", nullptr);
  item(m.MNHelp, help, "MNHelp", [&m] { m.MNHelp_Click(); });

  // The pop-up menus belong to the window but not to its menu bar. Their shortcuts and the
  // menu bar's work while the window is active.
  const auto popup_menu = [this, &b](MenuItem& model, const char* name) {
    // Made with the window as parent but never added to the menu bar, so it appears only when the
    // model asks for it through OnPopupMenu.
    QMenu* menu = Named(new QMenu(this), name);
    menus_[&model] = menu;
    // The title is not set just once: it follows the model's caption through this observer.
    b.Observe(model, [&model, menu] { menu->setTitle(qt::ToQString(model.Caption())); });
    return menu;
  };
  QMenu* libraries = popup_menu(m.MNLibMain, "MNLibMain");
  b.MenuArray(m.MNLibList, libraries, [&m](int index) { m.MNLibList_Click(index); });
  QMenu* table_list = popup_menu(m.MNTableList, "MNTableList");
  item(m.MNTableInitialize, table_list, "MNTableInitialize", [&m] { m.MNTableInitialize_Click(); });
  item(m.MNLine05, table_list, "MNLine05", nullptr);
  item(m.MNTableSelectAll, table_list, "MNTableSelectAll", [&m] { m.MNTableSelectAll_Click(); });
  item(m.MNTableDeselectAll, table_list, "MNTableDeselectAll",
       [&m] { m.MNTableDeselectAll_Click(); });
  QMenu* library_list = popup_menu(m.MNLibraryList, "MNLibraryList");
  item(m.MNLibrarySelectAll, library_list, "MNLibrarySelectAll",
       [&m] { m.MNLibrarySelectAll_Click(); });
  item(m.MNLibraryDeselectAll, library_list, "MNLibraryDeselectAll",
       [&m] { m.MNLibraryDeselectAll_Click(); });

  // Every menu shortcut works wherever the focus is in the window.
  for (QAction* a : findChildren<QAction*>()) a->setShortcutContext(Qt::WindowShortcut);
  // A shortcut fires only if its action belongs to a widget in the active window, and a closed
  // pop-up menu does not provide that. Adding the actions to the window itself does. findChildren
  // also goes down into submenus, but it sees only what exists now, so menus and entries must be
  // created before these two loops.
  for (QMenu* menu : findChildren<QMenu*>()) addActions(menu->actions());
}

// The observer applies the whole form state on each call, whatever changed. Place, window state
// and focus requests are therefore compared with the value last handled, so that an unrelated
// change, such as a new caption, does not repeat them.
void KestSyncView::BindForm() {
  KestSync& m = program_.KestSync;
  bindings_.ObserveForm(m, [this, &m] {
    setWindowTitle(qt::ToQString(m.Caption()));
    setEnabled(m.Enabled());
    const Control::Rect& g = m.Geometry();
    // Resizing and placing the window can raise a move event. While this flag is set, moveEvent
    // does not write the place back to the model.
    applying_geometry_ = true;
    // The model's size includes the window frame, while Qt's fixed size is that of the inside, so
    // the frame's share is taken off after the conversion to pixels.
    setFixedSize(qt::TwipsToPixels(g.width) - kFrameWidthPixels,
                 qt::TwipsToPixels(g.height) - kFrameHeightPixels);
    // The place is that of the window's inside, which is known from the start; where its frame
    // lies is known only once the window manager has framed the window, so a frame's place
    // applied before that (at start-up) and again after it (at the next change of the model,
    // such as the window disabled for a run's first batch) moved the window by its title bar.
    // It is applied only when the model asks for another place.
    const QPoint place(qt::TwipsToPixels(g.left), qt::TwipsToPixels(g.top));
    // After the operator drags the window, moveEvent has stored the new place in both placed_at_
    // and the model, so the two agree here and the window stays put. This relies on pixels
    // converted to twips and back giving the same pixel.
    if (place != placed_at_) {
      setGeometry(QRect(place, size()));
      placed_at_ = place;
    }
    applying_geometry_ = false;
    // Applied when the model changes it, so other changes leave the operator's choice alone.
    if (m.WindowState() != window_state_applied_) {
      // Holds the last state taken from the model, not the window's present one. If the model says
      // 0 and the operator maximizes the window, a later caption change still finds 0 equal to 0
      // and leaves it maximized.
      window_state_applied_ = m.WindowState();
      setWindowState(m.WindowState() == 1   ? Qt::WindowMinimized
                     : m.WindowState() == 2 ? Qt::WindowMaximized
                                            : Qt::WindowNoState);
    }
    // Has to be worked out before setVisible, because afterwards isVisible() would already be true
    // and the first showing could not be told apart.
    const bool showing = m.Visible() && !isVisible();
    setVisible(m.Visible());
    // With its frame the window may reach past the screen's edge; the model follows the move.
    if (showing) {
      qt::KeepFramedOnScreen(this);
      if (geometry().topLeft() != placed_at_) {
        // Recorded before the model is told, so that if SetGeometry runs this observer again, it
        // finds the place already applied and does not move the window.
        placed_at_ = geometry().topLeft();
        m.SetGeometry(qt::PixelsToTwips(placed_at_.x()), qt::PixelsToTwips(placed_at_.y()), g.width,
                      g.height);
      }
    }
    // Requests are counted, not flagged, so a new one is noticed even if nothing else changed. If
    // the count goes from 3 to 5 between two calls, the window is raised once. A request met while
    // the window is hidden is marked as seen and not made up for later.
    if (m.FocusRequests() != focus_requests_seen_) {
      focus_requests_seen_ = m.FocusRequests();
      if (isVisible()) qt::BringToFront(this);
    }
  });
  m.OnPopupMenu([this](MenuItem& menu) {
    // exec() runs its own event loop and returns only when the menu closes, so whatever a menu
    // command needs must be set before the model asks for the pop-up. The menu opens at the
    // pointer's present position, not at the coordinates of the click.
    if (QMenu* popup = MenuOf(menu)) popup->exec(QCursor::pos());
  });
}

void KestSyncView::closeEvent(QCloseEvent* event) {
  // The model decides: a running task is cancelled and the window stays; otherwise the program
  // ends.
  if (program_.KestSync.Unload()) {
    event->accept();
  } else {
    // Qt closes the window unless the event is ignored, so this call is what keeps it open.
    event->ignore();
  }
}

void KestSyncView::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Skips moves made by BindForm itself and those that arrive before the window is shown; neither
  // is the operator's choice of place.
  if (applying_geometry_ || !isVisible()) return;
  // The configuration store reads the window's position from the model.
  KestSync& m = program_.KestSync;
  const Control::Rect& g = m.Geometry();
  // Takes the place of the window's inside, the same measure BindForm passes to setGeometry. Using
  // the outer position would shift the window by its frame. It is stored before SetGeometry so
  // that an observer run from there sees no difference.
  placed_at_ = geometry().topLeft();
  m.SetGeometry(qt::PixelsToTwips(placed_at_.x()), qt::PixelsToTwips(placed_at_.y()), g.width,
                g.height);
}

// Serves two objects: the native window, for key preview, and the library name label, for mouse
// clicks. Testing for the window handle keeps a key from being counted again when it is passed to
// the focused widget.
bool KestSyncView::eventFilter(QObject* watched, QEvent* event) {
  KestSync& m = program_.KestSync;
  // The window sees every key before the focused control does, and passes it on.
  if (watched == windowHandle() && event->type() == QEvent::KeyPress && m.KeyPreview) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::int16_t code = qt::KeyCodeOf(key->key());
    // A code of 0 means the key has no counterpart in the model's key codes, so the form is not
    // told about it.
    if (code != 0) m.Form_KeyDown(code, qt::ShiftMaskOf(key->modifiers()));
  } else if (event->type() == QEvent::MouseButtonRelease &&
             watched->objectName() == QLatin1String("LabelLibraryName")) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The model expects twips. The position is first cut to whole pixels, so 12.7 is converted as
    // 12.
    m.LabelLibraryName_MouseUp(qt::MouseButtonOf(mouse->button()),
                               qt::ShiftMaskOf(mouse->modifiers()),
                               float(qt::PixelsToTwips(int(mouse->position().x()))),
                               float(qt::PixelsToTwips(int(mouse->position().y()))));
  }
  // The base class returns false, so a key or click reported above still goes on to its target.
  // Returning true would swallow it.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kest::ui
