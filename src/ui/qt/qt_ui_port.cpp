#include "ui/qt/qt_ui_port.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include "ui/qt/view_support.h"

namespace kest::ui::qt {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The system writes line breaks as CR LF; a bare CR would show as a box.
QString PlainText(const std::string& text) {
  QString s = FromUtf8(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

// Room a title bar takes beside its title: the window's icon and its buttons.
constexpr int kTitleBarRoom = 110;

}  // namespace

int TitleWidth(const QWidget& window) {
  // Title bars write their titles in bold.
  QFont font = window.font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarRoom;
}

MessageBoxLook LookOfStyle(std::int32_t style) {
  using B = QMessageBox::StandardButton;
  MessageBoxLook look;
  // The buttons in the order the system numbers them for the default-button bits.
  std::vector<B> order;
  switch (style & 0x0F) {
    case 1:
      order = {B::Ok, B::Cancel};
      break;
    case 2:
      order = {B::Abort, B::Retry, B::Ignore};
      break;
    case mb::kYesNoCancel:
      order = {B::Yes, B::No, B::Cancel};
      break;
    case mb::kYesNo:
      order = {B::Yes, B::No};
      break;
    case mb::kRetryCancel:
      order = {B::Retry, B::Cancel};
      break;
    default:
      order = {B::Ok};
      break;
  }
  for (B b : order) {
    look.buttons |= b;
    if (b == B::Cancel) look.escape_button = b;
  }
  if (order.size() == 1) look.escape_button = order.front();
  const std::size_t default_index = static_cast<std::size_t>((style >> 8) & 0x03);
  look.default_button = order[default_index < order.size() ? default_index : 0];

  switch (style & 0x70) {
    case mb::kCritical:
      look.icon = QMessageBox::Critical;
      break;
    case mb::kQuestion:
      look.icon = QMessageBox::Question;
      break;
    case mb::kExclamation:
      look.icon = QMessageBox::Warning;
      break;
    case mb::kInformation:
      look.icon = QMessageBox::Information;
      break;
    default:
      look.icon = QMessageBox::NoIcon;
      break;
  }
  return look;
}

std::int32_t AnswerOfButton(int standard_button) {
  switch (standard_button) {
    case QMessageBox::Ok:
      return mb::kAnswerOk;
    case QMessageBox::Cancel:
      return mb::kAnswerCancel;
    case QMessageBox::Abort:
      return 3;
    case QMessageBox::Retry:
      return mb::kAnswerRetry;
    case QMessageBox::Ignore:
      return 5;
    case QMessageBox::Yes:
      return mb::kAnswerYes;
    case QMessageBox::No:
      return mb::kAnswerNo;
    default:
      return mb::kAnswerNone;
  }
}

QString QtFileFilter(const std::string& filter) {
  const QStringList parts = FromUtf8(filter).split(QChar('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(QChar(';'), QChar(' '));
    // Qt reads the patterns from the description's last parentheses.
    const QString suffix = QStringLiteral("(") + patterns + QStringLiteral(")");
    entries << (description.endsWith(suffix) ? description : description + QChar(' ') + suffix);
  }
  if (entries.isEmpty() && !parts.isEmpty() && !parts.front().trimmed().isEmpty()) {
    entries << parts.front().trimmed();
  }
  return entries.join(QStringLiteral(";;"));
}

QtUiPort::QtUiPort(QStringList arguments)
    : has_arguments_(true), arguments_(std::move(arguments)) {}

void QtUiPort::PumpEvents() {
  // Once the process is ending no handler may start new work.
  if (end_requested_ || QCoreApplication::instance() == nullptr) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::int32_t QtUiPort::MessageBox(const std::string& prompt, std::int32_t style,
                                  const std::string& title) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  const MessageBoxLook look = LookOfStyle(style);
  QMessageBox box(DialogParent());
  box.setWindowTitle(FromUtf8(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(PlainText(prompt));
  box.setIcon(static_cast<QMessageBox::Icon>(look.icon));
  box.setStandardButtons(static_cast<QMessageBox::StandardButtons>(look.buttons));
  box.setDefaultButton(static_cast<QMessageBox::StandardButton>(look.default_button));
  if (look.escape_button != 0) {
    box.setEscapeButton(static_cast<QMessageBox::StandardButton>(look.escape_button));
  }
  // A box narrower than its title has the title cut by the window manager: the box is made as
  // wide as the title needs, with room for the title bar's icon and buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  // The operator answers with the ordinary pointer, even while the caller is busy.
  if (busy_) QApplication::restoreOverrideCursor();
  box.exec();
  if (busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == nullptr) return mb::kAnswerNone;
  return AnswerOfButton(box.standardButton(clicked));
}

QWidget* QtUiPort::DialogParent() const {
  // Centred over the window the operator works in. When the window system names none active
  // (a box has just closed), that is the main window, or the window it waits on while it is
  // disabled (the setup window); with no parent the window manager would place the box.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  const bool main_shown = !main_window_.isNull() && main_window_->isVisible();
  if (main_shown && main_window_->isEnabled()) return main_window_.data();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (window->isVisible() && window->isEnabled() && window != main_window_ &&
        (type == Qt::Window || type == Qt::Dialog)) {
      return window;
    }
  }
  return main_shown ? main_window_.data() : nullptr;
}

void QtUiPort::SetBusyPointer(bool busy) {
  if (busy == busy_ || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return;
  }
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

std::string QtUiPort::SaveFileDialog(const std::string& title, const std::string& initial_path,
                                     const std::string& filter,
                                     const std::string& default_extension) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return "";
  QFileDialog dialog(DialogParent(), FromUtf8(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString filters = QtFileFilter(filter);
  if (!filters.isEmpty()) dialog.setNameFilter(filters);
  if (!default_extension.empty()) dialog.setDefaultSuffix(FromUtf8(default_extension));
  if (!initial_path.empty()) {
    const QFileInfo initial(FromUtf8(initial_path));
    if (initial.isDir()) {
      dialog.setDirectory(initial.absoluteFilePath());
    } else {
      dialog.setDirectory(initial.absolutePath());
      dialog.selectFile(initial.fileName());
    }
  }
  if (busy_) QApplication::restoreOverrideCursor();
  const int result = dialog.exec();
  if (busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  return dialog.selectedFiles().front().toStdString();
}

std::vector<std::string> QtUiPort::ProcessArguments() {
  QStringList arguments = arguments_;
  if (!has_arguments_) {
    arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();  // the program's own path
  }
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(arguments.size()));
  for (const QString& a : arguments) result.push_back(a.toStdString());
  return result;
}

void QtUiPort::EndProcess(int exit_code) {
  if (!end_requested_) exit_code_ = exit_code;
  end_requested_ = true;
  if (busy_) SetBusyPointer(false);
  // Quits every running loop, the modal ones included; before the loop runs this does nothing,
  // and Exec returns at once instead.
  QCoreApplication::exit(exit_code_);
}

std::intptr_t QtUiPort::MainWindowHandle() {
  if (main_window_.isNull()) return 0;
  return static_cast<std::intptr_t>(main_window_->winId());
}

std::pair<int, int> QtUiPort::ScreenSizeTwips() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {0, 0};
  const QRect g = screen->geometry();
  return {PixelsToTwips(g.width()), PixelsToTwips(g.height())};
}

bool QtUiPort::Offscreen() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return true;
  return QGuiApplication::platformName() == QStringLiteral("offscreen");
}

int QtUiPort::Exec() {
  if (end_requested_) return exit_code_;
  const int result = QCoreApplication::exec();
  return end_requested_ ? exit_code_ : result;
}

}  // namespace kest::ui::qt
