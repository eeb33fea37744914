#include "app/ui/theme/ThemeColors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace lockmere {

const ThemeColors& ThemeColors::darkColors() {
    static const ThemeColors colors = [] {
        ThemeColors c;
        c.dark = true;
        c.primary = QColor::fromRgb(0x00DD44);
        c.onPrimary = QColor::fromRgb(0x0A0A0A);
        c.secondary = QColor::fromRgb(0x00AA00);
        c.onSecondary = QColor::fromRgb(0x0A0A0A);
        c.error = QColor::fromRgb(0xFF4444);
        // Light text on this red reads at 2.9:1 only.
        c.onError = QColor::fromRgb(0x0A0A0A);
        c.warning = QColor::fromRgb(0xFF9900);
        c.onWarning = QColor::fromRgb(0x0A0A0A);
        c.surface = QColor::fromRgb(0x1A1A1A);
        c.onSurface = QColor::fromRgb(0xEEEEEE);
        c.outline = QColor::fromRgb(0x2A2A2A);
        c.background = QColor::fromRgb(0x121212);
        c.onBackground = QColor::fromRgb(0xFFFFFF);
        c.pageBackground = QColor::fromRgb(0x0A0A0A);
        c.secondaryText = QColor::fromRgb(0x999999);
        c.hint = QColor::fromRgb(0x8A8A8A);
        c.appBar = QColor::fromRgb(0x0A0A0A);
        c.snackbar = QColor::fromRgb(0x1A1A1A);
        c.onSnackbar = QColor::fromRgb(0xEEEEEE);
        c.chipSelectedOpacity = 0.20;
        c.navigationIndicatorOpacity = 0.15;
        return c;
    }();
    return colors;
}

const ThemeColors& ThemeColors::lightColors() {
    static const ThemeColors colors = [] {
        ThemeColors c;
        c.dark = false;
        // Darker than the dark theme's green: as text on white, on its own tint (up to 20 %) over
        // the page and under white labels it keeps a contrast of 4.5:1 (#00AA33 reached 3.1:1).
        c.primary = QColor::fromRgb(0x006B24);
        c.onPrimary = QColor::fromRgb(0xFFFFFF);
        c.secondary = QColor::fromRgb(0x00BB33);
        c.onSecondary = QColor::fromRgb(0xFFFFFF);
        c.error = QColor::fromRgb(0xA82020);  // #FF4444 reads at 3.4:1 on white; this at 4.5 on its tints too
        c.onError = QColor::fromRgb(0xFFFFFF);
        // #FF9900 reads at 2.1:1 on white; this keeps 4.5:1 on its own tint over the page too.
        c.warning = QColor::fromRgb(0x8F4700);
        c.onWarning = QColor::fromRgb(0xFFFFFF);
        c.surface = QColor::fromRgb(0xFFFFFF);
        c.onSurface = QColor::fromRgb(0x1A1A1A);
        c.outline = QColor::fromRgb(0xE0E0E0);
        c.background = QColor::fromRgb(0xFFFFFF);
        c.onBackground = QColor::fromRgb(0x000000);
        c.pageBackground = QColor::fromRgb(0xF5F5F5);
        c.secondaryText = QColor::fromRgb(0x666666);
        c.hint = QColor::fromRgb(0x6B6B6B);  // 4.5:1 on the page background too
        c.appBar = QColor::fromRgb(0xFFFFFF);
        c.snackbar = QColor::fromRgb(0x323232);
        c.onSnackbar = QColor::fromRgb(0xFFFFFF);
        c.chipSelectedOpacity = 0.12;
        c.navigationIndicatorOpacity = 0.12;
        return c;
    }();
    return colors;
}

const ThemeColors& ThemeColors::of(const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? darkColors() : lightColors();
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

}  // namespace lockmere
