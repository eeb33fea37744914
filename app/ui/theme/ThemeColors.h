#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace lockmere {

// The colour roles of the two themes. Widgets that paint themselves take their colours from
// here; everything else gets them through the application palette and style sheet.
struct ThemeColors {
    bool dark = true;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor warning;  // warnings and the favourite star, as text and icons
    QColor onWarning;
    QColor surface;
    QColor onSurface;
    QColor outline;
    QColor background;
    QColor onBackground;
    QColor pageBackground;
    QColor secondaryText;
    QColor hint;  // hints and unselected navigation items
    QColor appBar;
    QColor snackbar;
    QColor onSnackbar;
    double chipSelectedOpacity = 0.20;
    double navigationIndicatorOpacity = 0.15;

    static const ThemeColors& darkColors();
    static const ThemeColors& lightColors();

    // The colours of the theme active at `widget` (its palette's brightness decides, so the
    // mode `system` follows whatever the operating system chose); the application's theme
    // when `widget` is null.
    static const ThemeColors& of(const QWidget* widget);
};

// `color` with the given opacity (0..1).
QColor withOpacity(QColor color, double opacity);

// `color` as a style-sheet value: rgba(r, g, b, a).
QString cssColor(const QColor& color);

// Meaningful colours that are the same in both themes. Bright enough for a dark background only:
// text and icons take the theme's roles (primary, error, warning), these stay for glows, tints and
// marks that carry no text.
namespace brand {
inline const QColor accent{0x00, 0xDD, 0x44};   // accent and success
inline const QColor danger{0xFF, 0x44, 0x44};   // errors and destructive actions
inline const QColor warning{0xFF, 0x99, 0x00};  // warnings and the favourite star
}  // namespace brand

}  // namespace lockmere
