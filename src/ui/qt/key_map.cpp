/*
 * Translates Qt key and mouse input into the 16-bit numbers of ui/key_codes.h. The functions share
 * no state and can be called in any order. KeyCodeOf names the key whatever the modifiers, while
 * KeyAsciiOf follows the typed text: the A key gives 65 from the first and, without Shift or Caps
 * Lock, 97 from the second.
 */
#include "ui/qt/key_map.h"

#include <QKeyEvent>

#include "ui/key_codes.h"

namespace kest::ui::qt {

std::int16_t KeyCodeOf(int qt_key) {
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) ||
      (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) {
    return static_cast<std::int16_t>(qt_key);  // the same codes as the characters
  }
  // Qt numbers F1 to F24 consecutively, so the offset carries over: F5 gives kF1 + 4.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) {
    return static_cast<std::int16_t>(keys::kF1 + (qt_key - Qt::Key_F1));
  }
  switch (qt_key) {
    case Qt::Key_Backspace:
      return keys::kBack;
    // Qt reports Shift+Tab as Key_Backtab; the Shift shows only in ShiftMaskOf.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return keys::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return keys::kReturn;
    case Qt::Key_Shift:
      return keys::kShiftKey;
    case Qt::Key_Control:
      return keys::kControlKey;
    case Qt::Key_Alt:
      return keys::kMenuKey;
    case Qt::Key_Pause:
      return keys::kPause;
    case Qt::Key_Escape:
      return keys::kEscape;
    case Qt::Key_Space:
      return keys::kSpace;
    case Qt::Key_PageUp:
      return keys::kPageUp;
    case Qt::Key_PageDown:
      return keys::kPageDown;
    case Qt::Key_End:
      return keys::kEnd;
    case Qt::Key_Home:
      return keys::kHome;
    case Qt::Key_Left:
      return keys::kLeft;
    case Qt::Key_Up:
      return keys::kUp;
    case Qt::Key_Right:
      return keys::kRight;
    case Qt::Key_Down:
      return keys::kDown;
    case Qt::Key_Insert:
      return keys::kInsert;
    case Qt::Key_Delete:
      return keys::kDelete;
    default:
      return 0;
  }
}

// Held modifiers combine, so Ctrl+Shift gives 3; others, such as Meta, are dropped.
std::int16_t ShiftMaskOf(Qt::KeyboardModifiers modifiers) {
  std::int16_t mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= keys::kShiftMask;
  if (modifiers & Qt::ControlModifier) mask |= keys::kCtrlMask;
  if (modifiers & Qt::AltModifier) mask |= keys::kAltMask;
  return mask;
}

std::int16_t MouseButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return keys::kLeftButton;
    case Qt::RightButton:
      return keys::kRightButton;
    case Qt::MiddleButton:
      return keys::kMiddleButton;
    default:
      return 0;
  }
}

std::int16_t KeyAsciiOf(const QKeyEvent& event) {
  // Matched by key before the text is read, because their characters (27, 13 and 8) would fail the
  // 0x20 test below.
  switch (event.key()) {
    case Qt::Key_Escape:
      return keys::kEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return keys::kReturn;
    case Qt::Key_Backspace:
      return keys::kBack;
    default:
      break;
  }
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  const char16_t c = text.front().unicode();
  // Control characters other than those above come from function and editing keys.
  if (c < 0x20 && c != u'\t') return 0;
  // Delete's character lies above the 0x20 limit, so it needs its own test.
  if (c == 0x7F) return 0;
  return static_cast<std::int16_t>(c);
}

}  // namespace kest::ui::qt
