#pragma once

// Code points of the icon font used by the import screen and its dialogs.
namespace lockmere::importGlyphs {
inline constexpr char16_t security = 0xe32a;      // shield outline
inline constexpr char16_t key = 0xe73c;           // key
inline constexpr char16_t password = 0xf042;      // password dots
inline constexpr char16_t googleG = u'G';         // drawn as a bold letter, not from the icon font
inline constexpr char16_t lockClock = 0xef57;     // lock with clock
inline constexpr char16_t vpnKey = 0xe0da;        // key outline
inline constexpr char16_t lockOutline = 0xe899;   // lock outline
inline constexpr char16_t lock = 0xe897;          // lock
inline constexpr char16_t checkCircle = 0xe86c;   // selected tile, success card
inline constexpr char16_t file = 0xe24d;          // chosen file
inline constexpr char16_t close = 0xe5cd;         // forget the file
inline constexpr char16_t folderOpen = 0xe2c8;    // choose a file
inline constexpr char16_t download = 0xf090;      // import
inline constexpr char16_t infoOutline = 0xe88f;   // hint box
inline constexpr char16_t errorOutline = 0xe001;  // message card
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
}  // namespace lockmere::importGlyphs
