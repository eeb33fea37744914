#pragma once

namespace lockmere::breachGlyphs {

// Code points of the icon font used by the breach check screen.
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t stop = 0xe047;
inline constexpr char16_t warning = 0xe002;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t errorIcon = 0xe000;
inline constexpr char16_t edit = 0xe3c9;

}  // namespace lockmere::breachGlyphs
