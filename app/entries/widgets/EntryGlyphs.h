/*
 * Gives icon code points names that can be used as plain char16_t constants. The values all lie
 * between 0xe000 and 0xf8ff, Unicode's private use area, so each fits one UTF-16 unit but has a
 * meaning only in the icon font; text drawn with another font will not show the intended symbol.
 * The nested namespace keeps short names such as add, check and lock from colliding with others in
 * lockmere.
 */
#pragma once

namespace lockmere::entryGlyphs {

// Code points of the icon font used by the entry screens beyond the shared set.
inline constexpr char16_t login = 0xea77;
inline constexpr char16_t email = 0xe0be;
inline constexpr char16_t accountBalance = 0xe84f;
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t shoppingBag = 0xf1cc;
inline constexpr char16_t code = 0xe86f;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t label = 0xe892;
inline constexpr char16_t labelOutline = 0xe893;
inline constexpr char16_t apps = 0xe5c3;
inline constexpr char16_t star = 0xe838;
inline constexpr char16_t starBorder = 0xe83a;
inline constexpr char16_t timer = 0xe425;
inline constexpr char16_t filterNone = 0xe3e0;  // stacked pages
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t searchOff = 0xea76;
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t sort = 0xe164;
inline constexpr char16_t sortByAlpha = 0xe053;
inline constexpr char16_t accessTime = 0xe192;
inline constexpr char16_t dateRange = 0xe916;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t clear = 0xe14c;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t business = 0xe0af;
inline constexpr char16_t lock = 0xe897;

}  // namespace lockmere::entryGlyphs
