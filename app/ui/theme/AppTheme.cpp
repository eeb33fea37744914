/*
 * Turns a set of colour roles into a palette and a style sheet and installs both on the
 * application, together with the fonts and AppStyle. The palette serves Fusion, AppStyle and
 * widgets that paint themselves; the sheet serves the components it has rules for. The system's
 * preference for dark is read from the application palette, so applyAppTheme() asks for it before
 * setting its own. That answer is kept for the rest of the run, and a pinned value takes
 * precedence over it.
 */
#include "app/ui/theme/AppTheme.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/AppStyle.h"

#include <QApplication>
#include <QStyle>

namespace lockmere {

namespace {

QPalette makePalette(const ThemeColors& c) {
    QPalette p;
    // ThemeColors::of() and PasswordStrengthMeter tell the active theme by this role's lightness,
    // so it has to stay below half in the dark theme and above it in the light one.
    p.setColor(QPalette::Window, c.pageBackground);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.background);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::BrightText, c.onBackground);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, c.primary);  // the light secondary green reads at 2.6:1 on white
    p.setColor(QPalette::PlaceholderText, c.hint);
    // Tooltips reverse the theme: a light box in the dark theme, a dark one in the light theme.
    // makeStyleSheet() repeats these values, so change both together.
    p.setColor(QPalette::ToolTipBase, c.dark ? QColor::fromRgb(0xEEEEEE) : QColor::fromRgb(0x323232));
    p.setColor(QPalette::ToolTipText, c.dark ? QColor::fromRgb(0x1A1A1A) : QColor::fromRgb(0xFFFFFF));
    // The bevel shades come from the outline: the dark theme's grey of 42 gives about 55 here and
    // 32 for Dark, while the light theme's 224 would pass 255 here and ends as white.
    p.setColor(QPalette::Light, c.outline.lighter(130));
    p.setColor(QPalette::Midlight, c.outline);
    p.setColor(QPalette::Mid, c.outline);
    p.setColor(QPalette::Dark, c.outline.darker(130));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 120));
    // setColor() without a group writes all colour groups, so the disabled shades must come after
    // the lines above or they would be overwritten. AppStyle draws disabled check boxes with the
    // Text one.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, withOpacity(c.onSurface, 0.38));
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.outline);
    return p;
}

QString makeStyleSheet(const ThemeColors& c) {
    // The @names are placeholders, replaced below. Paddings make up for border widths: a focused
    // input has 2 px of border and 13 px of padding, the same 15 px as 1 and 14 without focus, so
    // its text does not move. Selectors in brackets match widget properties, which Qt evaluates
    // when polishing, so a widget whose property changes later has to be polished again.
    QString css = QStringLiteral(R"(
QToolTip { background: @tooltipBg; color: @tooltipText; border: none; padding: 4px 8px; border-radius: 4px; }

#appBar { background: @appBar; border: none; }
#appBar[elevated="true"] { border-bottom: 1px solid @outline; }
#appBarTitle { color: @primary; }

QFrame[card="true"] { background: @surface; border: 1px solid @outline; border-radius: 12px; }
QFrame[divider="true"] { background: @outline; border: none; min-height: 1px; max-height: 1px; }

QLineEdit, QPlainTextEdit, QTextEdit {
    background: @surface; color: @onSurface; border: 1px solid @outline; border-radius: 12px;
    padding: 14px 16px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid @primary; padding: 13px 15px; }
QLineEdit[error="true"], QPlainTextEdit[error="true"], QTextEdit[error="true"] { border: 1px solid @error; }
QLineEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus, QTextEdit[error="true"]:focus {
    border: 2px solid @error; padding: 13px 15px;
}
QLineEdit:disabled { color: @disabledText; }

QPushButton {
    background: @primary; color: @onPrimary; border: none; border-radius: 12px; padding: 14px 24px;
}
QPushButton:hover { background: @primaryHover; }
QPushButton:pressed { background: @primaryPressed; }
QPushButton:disabled { background: @disabledBg; color: @disabledText; }
QPushButton[destructive="true"] { background: @error; color: @onError; }
QPushButton[variant="outlined"] {
    background: transparent; color: @primary; border: 1px solid @primary; padding: 13px 23px;
}
QPushButton[variant="outlined"]:hover { background: @primaryTint; }
QPushButton[variant="outlined"]:disabled { color: @disabledText; border-color: @disabledBg; background: transparent; }
QPushButton[variant="text"] {
    background: transparent; color: @primary; padding: 8px 12px; border-radius: 18px;
}
QPushButton[variant="text"]:hover { background: @primaryTint; }
QPushButton[variant="text"]:disabled { color: @disabledText; background: transparent; }
QPushButton[variant="text"][destructive="true"] { color: @error; }
QPushButton[variant="fab"] { border-radius: 16px; padding: 16px 20px; }

#dialogSurface { background: @surface; border: 1px solid @outline; border-radius: 16px; }
#dialogTitle { color: @onSurface; }
#snackbar { background: @snackbar; border-radius: 8px; }
#snackbarText { color: @onSnackbar; }
#bottomSheet { background: @surface; border-top-left-radius: 16px; border-top-right-radius: 16px; }
#sheetHandle { background: @hint; border-radius: 2px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: @outline; border-radius: 4px; min-height: 24px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle:horizontal { background: @outline; border-radius: 4px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QProgressBar { background: @outline; border: none; border-radius: 2px; max-height: 4px; color: transparent; }
QProgressBar::chunk { background: @primary; border-radius: 2px; }

QMenu { background: @surface; color: @onSurface; border: 1px solid @outline; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 8px 16px; border-radius: 4px; }
QMenu::item:selected { background: @primaryTint; }

QCheckBox, QRadioButton { color: @onSurface; }
QCheckBox:disabled, QRadioButton:disabled { color: @disabledText; }

QLabel[role="secondary"] { color: @secondaryText; }
QLabel[role="muted"] { color: @hint; }
QLabel[role="error"] { color: @error; }
QLabel[role="accent"] { color: @primary; }
)");
    // Both functions scale the HSV value by a percentage. The light theme's green of 107 drops to
    // about 99 on hover and 89 when pressed; the dark theme's 221 rises to about 247 on hover and
    // drops to 192 when pressed.
    const QColor primaryHover = c.dark ? c.primary.lighter(112) : c.primary.darker(108);
    const QColor primaryPressed = c.dark ? c.primary.darker(115) : c.primary.darker(120);
    // Each name is replaced as plain text: with @primary first, @primaryHover would turn into a
    // colour followed by "Hover". The inserted values contain no @, so later replacements cannot
    // hit them.
    const std::pair<const char*, QColor> values[] = {
        {"@tooltipBg", c.dark ? QColor::fromRgb(0xEEEEEE) : QColor::fromRgb(0x323232)},
        {"@tooltipText", c.dark ? QColor::fromRgb(0x1A1A1A) : QColor::fromRgb(0xFFFFFF)},
        {"@appBar", c.appBar},
        {"@primaryHover", primaryHover},
        {"@primaryPressed", primaryPressed},
        {"@primaryTint", withOpacity(c.primary, 0.10)},
        {"@primary", c.primary},
        {"@onPrimary", c.onPrimary},
        {"@surface", c.surface},
        {"@onSurface", c.onSurface},
        {"@outline", c.outline},
        {"@errorFill", withOpacity(c.error, 0.10)},
        {"@error", c.error},
        {"@onError", c.onError},
        {"@disabledBg", withOpacity(c.onSurface, 0.12)},
        {"@disabledText", withOpacity(c.onSurface, 0.38)},
        {"@onSnackbar", c.onSnackbar},
        {"@snackbar", c.snackbar},
        {"@secondaryText", c.secondaryText},
        {"@hint", c.hint},
    };
    // Longer names first where one is the prefix of another (@primaryHover before @primary).
    for (const auto& [name, color] : values)
        css.replace(QLatin1String(name), cssColor(color));
    return css;
}

AppTheme makeTheme(const ThemeColors& colors) { return AppTheme{colors, makePalette(colors), makeStyleSheet(colors)}; }

// A function-local static shared by the setter and systemPrefersDark(). Empty means that nothing
// is pinned.
std::optional<bool>& pinnedSystemDark() {
    static std::optional<bool> pinned;
    return pinned;
}

}  // namespace

AppTheme buildDarkTheme() { return makeTheme(ThemeColors::darkColors()); }

AppTheme buildLightTheme() { return makeTheme(ThemeColors::lightColors()); }

bool systemPrefersDark() {
    // Tests whether a value is pinned, not what it is, so a pinned false is returned as well.
    if (auto pinned = pinnedSystemDark())
        return *pinned;
    // The platform's palette as it was before the program installed its own.
    static const bool platformDark = QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    return platformDark;
}

void setSystemPrefersDarkForTesting(std::optional<bool> dark) { pinnedSystemDark() = dark; }

bool themeModeIsDark(ThemeModeOption mode) {
    switch (mode) {
        case ThemeModeOption::light:
            return false;
        case ThemeModeOption::dark:
            return true;
        case ThemeModeOption::system:
            return systemPrefersDark();
    }
    // Reached for a mode value that matches no case; dark is the fallback.
    return true;
}

void applyAppTheme(const AppTheme& theme) {
    systemPrefersDark();  // capture the platform's choice before it is overwritten
    AppFonts::load();
    static bool styleInstalled = false;
    if (!styleInstalled) {
        // QApplication takes ownership of the style. Changing it polishes the widgets anew, so
        // later theme switches keep it and replace only font, palette and style sheet.
        QApplication::setStyle(new AppStyle);
        styleInstalled = true;
    }
    QApplication::setFont(AppFonts::text(14));
    // Widgets are told of the new palette, which makes PasswordStrengthMeter take on the new
    // colours without a fade.
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
}

}  // namespace lockmere
