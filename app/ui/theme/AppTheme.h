#pragma once

#include "app/ui/theme/ThemeColors.h"
#include "app/ui/theme/ThemeModeOption.h"

#include <QPalette>
#include <QString>

#include <optional>

namespace lockmere {

// One complete look: colour roles, the palette made from them and the style sheet that gives
// the shared components (app bar, cards, inputs, buttons, dialogs, snack bars, sheets, ...)
// their shape.
struct AppTheme {
    ThemeColors colors;
    QPalette palette;
    QString styleSheet;
};

AppTheme buildDarkTheme();
AppTheme buildLightTheme();

// Whether the operating system asks for a dark appearance. Read from the platform's own
// palette (captured before the program installs its theme); tests may pin it.
bool systemPrefersDark();
void setSystemPrefersDarkForTesting(std::optional<bool> dark);

// light -> light, dark -> dark, system -> what the operating system asks for.
bool themeModeIsDark(ThemeModeOption mode);

// Installs the theme application-wide: style, fonts, palette and style sheet.
void applyAppTheme(const AppTheme& theme);

}  // namespace lockmere
