/*
 * Registers font files with Qt and builds QFont objects that refer to them by family name only, so
 * text() and icon() do not tell whether a file was loaded. load() needs a QGuiApplication to
 * exist.
 */
#include "app/ui/theme/AppFonts.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>

namespace lockmere {

namespace {

// Where Debian's fonts-roboto and fonts-material-design-icons-iconfont install their files.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Italic.ttf",
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
};

}  // namespace

void AppFonts::load() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the loop, so a missing or unreadable file is reported once and not tried again on
    // later calls.
    loaded = true;
    for (const char* path : kFontFiles) {
        const QString file = QString::fromLatin1(path);
        if (!QFile::exists(file)) {
            qWarning().noquote() << "Font file missing:" << file;
            continue;
        }
        // addApplicationFont() returns -1 on failure; the loop goes on, so one bad file does not
        // cost the others.
        if (QFontDatabase::addApplicationFont(file) < 0)
            qWarning().noquote() << "Font file not loaded:" << file;
    }
}

QString AppFonts::textFamily() { return QStringLiteral("Roboto"); }

QString AppFonts::iconFamily() { return QStringLiteral("Material Icons"); }

QFont AppFonts::text(int pixelSize, QFont::Weight weight, qreal letterSpacing) {
    QFont font(textFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QFont AppFonts::icon(int pixelSize) {
    QFont font(iconFamily());
    font.setPixelSize(pixelSize);
    // Keeps Qt from taking a glyph this family lacks from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

}  // namespace lockmere
