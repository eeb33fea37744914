/*
 * Gives names to the icon font's code points so that drawing code can put a glyph into a
 * one-character string without repeating the number. The values lie in Unicode's private use area
 * (U+E000 to U+F8FF): they mean an icon in that font alone, and text drawn with another font shows
 * no such icon. Being constexpr, they can also be used in constant expressions.
 */
#pragma once

namespace lockmere::screenGlyphs {

// Code points of the icon font used by the entry detail and edit screens and their parts.
inline constexpr char16_t textFields = 0xe262;
inline constexpr char16_t password = 0xf042;
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t mailOutline = 0xe0e1;
inline constexpr char16_t email = 0xe0be;
inline constexpr char16_t phone = 0xe0cd;
inline constexpr char16_t calendar = 0xe935;
inline constexpr char16_t pin = 0xf045;
inline constexpr char16_t notes = 0xe26c;
inline constexpr char16_t key = 0xe73c;
inline constexpr char16_t vpnKey = 0xe0da;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t language = 0xe894;
inline constexpr char16_t openInNew = 0xe89e;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t copy = 0xe14d;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t moreVert = 0xe5d4;
// The suffix is needed because `delete` is a C++ keyword and cannot name a constant.
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t star = 0xe838;
inline constexpr char16_t starBorder = 0xe83a;
inline constexpr char16_t label = 0xe892;
inline constexpr char16_t labelOutline = 0xe893;
inline constexpr char16_t lockOutline = 0xe899;
inline constexpr char16_t casino = 0xeb40;
inline constexpr char16_t dragHandle = 0xe25d;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t addCircleOutline = 0xe148;
inline constexpr char16_t arrowDropDown = 0xe5c5;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t errorOutline = 0xe001;

}  // namespace lockmere::screenGlyphs
