#pragma once

#include <QFont>
#include <QString>

namespace lockmere {

// The program's text font (Roboto) and icon font (Material Icons), both from the system's
// font packages. Loading is idempotent; missing files leave Qt's fallback fonts in place.
class AppFonts {
public:
    static void load();

    static QString textFamily();  // "Roboto"
    static QString iconFamily();  // "Material Icons"

    // A text font of `pixelSize` logical pixels, the given weight and letter spacing (pixels).
    static QFont text(int pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0);
    static QFont icon(int pixelSize);
};

}  // namespace lockmere
