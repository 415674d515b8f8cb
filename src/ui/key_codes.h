#pragma once
// Key codes and modifier masks as the window system reports them to a form's key handlers;
// views translate their toolkit's keys into these.

#include <cstdint>

namespace kest::ui::keys {

inline constexpr std::int16_t kBack = 8;
inline constexpr std::int16_t kTab = 9;
inline constexpr std::int16_t kReturn = 13;
inline constexpr std::int16_t kShiftKey = 16;
inline constexpr std::int16_t kControlKey = 17;
inline constexpr std::int16_t kMenuKey = 18;
inline constexpr std::int16_t kPause = 19;
inline constexpr std::int16_t kEscape = 27;
inline constexpr std::int16_t kSpace = 32;
inline constexpr std::int16_t kPageUp = 33;
inline constexpr std::int16_t kPageDown = 34;
inline constexpr std::int16_t kEnd = 35;
inline constexpr std::int16_t kHome = 36;
inline constexpr std::int16_t kLeft = 37;
inline constexpr std::int16_t kUp = 38;
inline constexpr std::int16_t kRight = 39;
inline constexpr std::int16_t kDown = 40;
inline constexpr std::int16_t kInsert = 45;
inline constexpr std::int16_t kDelete = 46;
inline constexpr std::int16_t kF1 = 112;  // F2 to F24 follow in order
inline constexpr std::int16_t kF11 = 122;
inline constexpr std::int16_t kF12 = 123;

// Modifier mask of key and mouse events.
inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;

// Mouse buttons.
inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;

}  // namespace kest::ui::keys
