#pragma once
// What every Qt view needs to mirror its form model: twips to pixels, the system's colour
// values, and binders that keep a widget in step with a control model and hand the operator's
// input back to it. A view owns one Bindings object; it detaches every observer when the view
// goes, so the models may outlive their views (never the other way round).

#include <QColor>
#include <QElapsedTimer>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/form_controls.h"

#include <QLabel>

class QAction;
class QCheckBox;
class QComboBox;
class QEventLoop;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTimer;
class QTreeWidget;
class QWidget;

namespace kest::ui::qt {

// What a window's designed size includes beyond Qt's client area: the frame and title bar.
inline constexpr QSize kWindowFrame(8, 31);

// Space a list column keeps beyond its widest text, so that neighbouring texts do not touch.
inline constexpr int kColumnPadding = 12;

// Designs are in twips; the screen has 15 twips to the pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
QRect ToPixels(const Control::Rect& twips);
// The system's colour values keep red in the low byte.
QColor ToQColor(std::uint32_t value);
// A control's text colour (label, caption, button and edit text) while it is enabled; disabled,
// it is greyed as the style greys it.
void SetTextColour(QPalette& palette, const QColor& colour);
QString ToQString(const std::string& text);
std::string ToStdString(const QString& text);
// The tooltip of a control that shows `whole` cut short: `tip`, which names what the control
// holds, then the whole text ("Your User ID: ADMINISTRATOR_OF_THE_REGISTRY"); the whole text
// alone without a tip.
QString TipNamingWhole(const QString& tip, const QString& whole);
// Shows `whole` in the check box, with an ellipsis in its middle where it does not fit beside
// the box's indicator, so that both ends show (names of a list often differ only at their
// ends); cut so, the tooltip names it whole (TipNamingWhole), else the tooltip is `tip`.
void SetElidedCheckBoxText(QCheckBox* box, const QString& whole, const QString& tip);

// A one-line label that shows as much of its text as its width allows, ending in an ellipsis
// where it is cut, and then names the whole text in its tooltip (TipNamingWhole). It draws
// again when its width changes, as in a layout.
class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(QWidget* parent);
  void SetWholeText(const QString& whole, const QString& tip);
  const QString& WholeText() const { return whole_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw();
  QString whole_;
  QString tip_;
};
// The style every window shares: a small, narrow dialog font and frames drawn as the system's.
QString WindowStyleSheet();
// Centres a top-level window over `anchor` (over the screen when it is null or not shown: a
// hidden window's place means nothing to the operator) and keeps all of it, its frame included,
// on the screen.
void PlaceOver(QWidget* window, const QWidget* anchor);
// Whether the platform shows windows to anyone: not offscreen (an unattended run) or minimal.
// Where it does not, nothing is raised or held to a size, which such a platform only answers
// with a warning on standard error.
bool ShowsWindows();
// Raises a top-level window and makes it the active one, where the platform shows windows.
void BringToFront(QWidget* window);
// Moves a top-level window as little as needed for all of it to lie on its screen.
void KeepOnScreen(QWidget* window);
// The same for a window placed by its inside: its frame, as the window manager draws it or, not
// drawn yet, as the system's frames are (the title bar above the inside), lies on the screen too.
void KeepFramedOnScreen(QWidget* window);
// The width a column of a list bound to `model` takes: at least as designed, and wide enough
// for its header and its widest text with some room beside it.
int WantedColumnWidth(const QTreeWidget* tree, const ui::ListView& model, int column);
// Keeps `timer` running at `interval` milliseconds while `running`, stopped otherwise. A new
// interval starts a running timer over, so it is set only when it changes: a model that notifies
// more often than the timer ticks would otherwise hold the tick off for good.
void FollowTimer(QTimer* timer, int interval, bool running);

// Draws the controls of a window that change faster than anyone can read them (a batch's
// counters, the current library that every copied row switches) a few times a second and by the
// work done: a control is drawn at once when it was last drawn an interval ago or more and it
// has changed many times since, or its change comes after a quiet interval; otherwise it waits,
// with every other waiting control of the window, for the window's next paced redraw, which
// draws what their models hold then. On a slow or busy machine the rows come slowly and the
// window is drawn less often than the clock alone would draw it, but still every few seconds.
// The last change is always drawn, an interval or two late, as soon as control is back in the
// event loop.
class RedrawPace {
 public:
  static constexpr int kIntervalMs = 250;
  static constexpr int kChanges = 50;          // changes of a control between two draws at most
  static constexpr int kLongestWaitMs = 2000;  // a changing control is drawn at least this often
  RedrawPace();
  RedrawPace(const RedrawPace&) = delete;
  RedrawPace& operator=(const RedrawPace&) = delete;
  ~RedrawPace();
  // Runs `draw` for the control `key` now, or with the window's next paced redraw.
  void Request(const void* key, const std::function<void()>& draw);
  // Drops what waits for `key`: its control, or what its draw would touch, is gone.
  void Forget(const void* key);

 private:
  struct Drawn {
    qint64 drawn_at = 0;    // when it was last drawn
    qint64 changed_at = 0;  // when it last changed
    int changes = 0;        // its changes since it was drawn
    bool waits = false;     // its draw is in waiting_
  };
  void DrawWaiting();
  Drawn& StateOf(const void* key, qint64 now);
  // Whether a control that was drawn an interval ago or more is due to be drawn now; `quiet`:
  // nothing changed it for an interval before.
  static bool Due(const Drawn& state, qint64 now, bool quiet);

  std::unique_ptr<QTimer> timer_;
  QElapsedTimer clock_;
  // By control. A run changes some of them with every row it copies, so that finding one is
  // not to take a walk over the window's controls.
  std::unordered_map<const void*, Drawn> drawn_;
  std::vector<std::pair<const void*, std::function<void()>>> waiting_;
};

// Runs a window modally while its form model is visible: Run makes the window modal, shows it
// through its model and returns once the model has been hidden (or unloaded) by its own
// handlers.
class ModalRunner {
 public:
  ModalRunner() = default;
  ModalRunner(const ModalRunner&) = delete;
  ModalRunner& operator=(const ModalRunner&) = delete;
  ~ModalRunner();
  void Run(QWidget* window, Form& model);
  // Called when the model changes: ends the loop once the model is hidden.
  void Follow(const Form& model);
  bool Running() const { return loop_ != nullptr; }

 private:
  QEventLoop* loop_ = nullptr;
};

class Bindings {
 public:
  Bindings() = default;
  Bindings(const Bindings&) = delete;
  Bindings& operator=(const Bindings&) = delete;
  ~Bindings();

  // Labels are transparent unless `opaque`, which paints the model's back colour.
  QLabel* Label(ui::Label& model, QWidget* parent, bool opaque = false);
  // A label whose caption changes faster than anyone can read it, drawn at the pace of the
  // window's other such controls (RedrawPace).
  QLabel* PacedLabel(ui::Label& model, QWidget* parent);
  // A one-line label whose caption, when it does not fit, ends in an ellipsis, the whole caption
  // then in its tooltip; `paced` draws it at the pace of PacedLabel.
  QLabel* ElidedLabel(ui::Label& model, QWidget* parent, bool paced = false);
  QPushButton* Button(CommandButton& model, QWidget* parent, std::function<void()> on_click);
  QCheckBox* CheckBox(ui::CheckBox& model, QWidget* parent);
  // `on_lost_focus` runs when the box loses the input focus, `on_got_focus` when it gets it.
  QLineEdit* TextBox(ui::TextBox& model, QWidget* parent, std::function<void()> on_lost_focus,
                     std::function<void()> on_got_focus = nullptr);
  // Choosing an entry selects it in the model, which runs the combo's click handler;
  // `on_got_focus` runs when the combo gets the input focus.
  QComboBox* ComboBox(ui::ComboBox& model, QWidget* parent,
                      std::function<void()> on_got_focus = nullptr);
  // A mouse button released over a list, at (x, y) in twips within it.
  using MouseUp = std::function<void(std::int16_t button, std::int16_t shift, float x, float y)>;
  // `on_column_click` gets the clicked header's index, counted from 1. The list answers the
  // model's hit test. `on_refilled` runs after the list's texts or columns have changed.
  QTreeWidget* ListView(ui::ListView& model, QWidget* parent,
                        std::function<void(int)> on_column_click = nullptr,
                        MouseUp on_mouse_up = nullptr, std::function<void()> on_refilled = nullptr);
  QTreeWidget* TreeView(ui::TreeView& model, QWidget* parent);
  QGroupBox* Frame(ui::Frame& model, QWidget* parent);
  // `on_click` runs after the model has taken the tab the operator chose.
  QTabBar* TabStrip(ui::TabStrip& model, QWidget* parent, std::function<void()> on_click);
  // A menu item; a caption of "-" is a separator. `submenu` items open a menu of their own.
  QAction* MenuItem(ui::MenuItem& model, QMenu* menu, std::function<void()> on_click);
  QMenu* Submenu(ui::MenuItem& model, QMenu* parent_menu);
  // The entries of a menu array at the end of `menu`; `on_click` gets the entry's index.
  void MenuArray(ui::MenuArray& model, QMenu* menu, std::function<void(int)> on_click);
  QTimer* Timer(ui::Timer& model, QWidget* owner, std::function<void()> on_tick);

  // Runs `refresh` now and on every change of the model; detached when the bindings go.
  void Observe(Control& model, std::function<void()> refresh);
  // Runs `draw` now, and on every change of the model at the window's pace (RedrawPace) under
  // `key`: controls drawn by one `draw` share a key.
  void ObservePaced(Control& model, const void* key, std::function<void()> draw);
  // Detaches the popup and modal hooks of a form too.
  void ObserveForm(Form& model, std::function<void()> refresh);

 private:
  RedrawPace pace_;
  std::vector<Control*> observed_;
  std::vector<ui::ListView*> lists_;
  std::vector<ui::MenuArray*> arrays_;
  std::vector<Form*> forms_;
};

// A secondary window of fixed size that mirrors a form model: caption, size, visibility, shown
// centred over its parent and run modally by the model's ShowModal. The close box runs
// `on_close_box` while the model is shown.
class FormDialog : public QWidget {
 public:
  // `frame` is what the designed size includes beyond Qt's client area (0 by 0 when the design
  // gives the client area).
  FormDialog(Form& model, QWidget* parent, QSize frame, std::function<void()> on_close_box);

 protected:
  // Binds the form itself; the subclass calls it once its controls are bound.
  void BindForm();
  // Enter confirms (`on_enter`, or the focused button when a button has the focus) and Esc
  // cancels (`on_escape`), as in every dialog.
  void SetKeys(std::function<void()> on_enter, std::function<void()> on_escape);
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  Bindings bindings_;

 private:
  Form& model_;
  QSize frame_;
  std::function<void()> on_close_box_;
  std::function<void()> on_enter_;
  std::function<void()> on_escape_;
  ModalRunner modal_;
};

}  // namespace kest::ui::qt
