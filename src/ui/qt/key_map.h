#pragma once
// Qt's keys as the form models' key handlers take them (ui/key_codes.h).

#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace kest::ui::qt {

// The key code of a Qt key, 0 for a key the system has no code for.
std::int16_t KeyCodeOf(int qt_key);
// The modifier mask: 1 Shift, 2 Ctrl, 4 Alt.
std::int16_t ShiftMaskOf(Qt::KeyboardModifiers modifiers);
// The mouse button as the handlers number it: 1 left, 2 right, 4 middle; 0 for others.
std::int16_t MouseButtonOf(Qt::MouseButton button);
// The character a key press produces (Enter, Esc and Backspace included), 0 for none.
std::int16_t KeyAsciiOf(const QKeyEvent& event);

}  // namespace kest::ui::qt
