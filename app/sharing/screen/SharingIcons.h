#pragma once

namespace lockmere::sharingIcons {

// Code points of the icon font used by the sharing screens only.
inline constexpr char16_t share = 0xe80d;
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t mail = 0xe158;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t hourglass = 0xe88b;
inline constexpr char16_t removeCircle = 0xe15c;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t qrScanner = 0xf206;
inline constexpr char16_t copy = 0xe14d;
inline constexpr char16_t noCamera = 0xe04c;  // videocam_off
inline constexpr char16_t image = 0xe3f4;

}  // namespace lockmere::sharingIcons
