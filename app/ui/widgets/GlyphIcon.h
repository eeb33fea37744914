#pragma once

#include <QColor>
#include <QIcon>

namespace lockmere {

// A QIcon drawn from one glyph of the icon font, sharp at every size. Without a colour the
// glyph takes the application theme's on-surface colour; the disabled mode dims it.
QIcon glyphIcon(char16_t codePoint, QColor color = {});

}  // namespace lockmere
