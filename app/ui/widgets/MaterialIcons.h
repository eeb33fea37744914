/*
 * Names the glyphs of the icon font and turns a code point into a string that can be drawn. The
 * values lie in the Unicode private use area, U+E000 to U+F8FF, so they show the intended picture
 * only when the text is drawn with the icon font. None of them is 0, which leaves 0 free to mean
 * "no glyph", as the chip and the icon button use it.
 */
#pragma once

#include <QChar>
#include <QString>

namespace lockmere {

// Code points of the Material Icons font (see AppFonts::iconFamily): the one table of them for
// every screen. Add what a screen needs.
namespace icons {
// The entries are sorted by name. Each must fit into one UTF-16 unit, since char16_t and QChar
// hold no more; a code point above 0xFFFF would need a surrogate pair and a different type.
inline constexpr char16_t accessTime = 0xe192;
inline constexpr char16_t accountBalance = 0xe84f;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t addCircleOutline = 0xe148;
inline constexpr char16_t addToDrive = 0xe65c;
inline constexpr char16_t apps = 0xe5c3;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t arrowDropDown = 0xe5c5;
inline constexpr char16_t brightnessAuto = 0xe1ab;
inline constexpr char16_t business = 0xe0af;
inline constexpr char16_t calendar = 0xe935;
inline constexpr char16_t cancel = 0xe5c9;
inline constexpr char16_t casino = 0xeb40;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t clear = 0xe14c;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t cloudDownload = 0xe2c0;
inline constexpr char16_t cloudOff = 0xe2c1;
inline constexpr char16_t cloudQueue = 0xe2c2;
inline constexpr char16_t code = 0xe86f;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t darkMode = 0xe51c;
inline constexpr char16_t dateRange = 0xe916;
// Carries a suffix because delete is a C++ keyword and cannot be used as a name.
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t download = 0xf090;  // import
inline constexpr char16_t dragHandle = 0xe25d;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t email = 0xe0be;
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t errorOutline = 0xe001;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t feedback = 0xe87f;
inline constexpr char16_t file = 0xe24d;        // chosen file
inline constexpr char16_t filterNone = 0xe3e0;  // stacked pages
inline constexpr char16_t fingerprint = 0xe90d;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t folderOpen = 0xe2c8;  // choose a file
inline constexpr char16_t group = 0xe7ef;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t infoOutline = 0xe88f;
inline constexpr char16_t key = 0xe73c;
inline constexpr char16_t label = 0xe892;
inline constexpr char16_t labelOutline = 0xe893;
inline constexpr char16_t language = 0xe894;
inline constexpr char16_t lightMode = 0xe518;
// POSIX declares global functions called link and send, so these short names rely on the enclosing
// namespace to stay apart.
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t lockClock = 0xef57;  // lock with clock
inline constexpr char16_t lockOpen = 0xe898;
inline constexpr char16_t lockOutline = 0xe899;
inline constexpr char16_t login = 0xea77;
inline constexpr char16_t logout = 0xe9ba;
inline constexpr char16_t mailOutline = 0xe0e1;
inline constexpr char16_t moreVert = 0xe5d4;
inline constexpr char16_t notes = 0xe26c;
inline constexpr char16_t openInNew = 0xe89e;
inline constexpr char16_t password = 0xf042;  // password dots
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t phone = 0xe0cd;
inline constexpr char16_t pin = 0xf045;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t searchOff = 0xea76;
inline constexpr char16_t security = 0xe32a;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t shoppingBag = 0xf1cc;
inline constexpr char16_t sort = 0xe164;
inline constexpr char16_t sortByAlpha = 0xe053;
inline constexpr char16_t star = 0xe838;
inline constexpr char16_t starBorder = 0xe83a;
inline constexpr char16_t stop = 0xe047;
inline constexpr char16_t textFields = 0xe262;
inline constexpr char16_t timer = 0xe425;
// Inside a widget's methods a bare update finds QWidget::update() first, so this constant has to
// be written with its namespace there.
inline constexpr char16_t update = 0xe923;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t vpnKey = 0xe0da;
inline constexpr char16_t warning = 0xe002;
}  // namespace icons

// The result is one character long for every input. Code point 0 gives a string holding a null
// character, not an empty string, so a caller with an optional glyph has to test for 0 beforehand,
// as the chip does before it draws its icon.
inline QString glyphText(char16_t codePoint) { return QString(QChar(codePoint)); }

}  // namespace lockmere
