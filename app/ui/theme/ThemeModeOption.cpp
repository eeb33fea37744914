/*
 * Converts theme modes to stored names and back. The reverse lookup compares against the forward
 * mapping, so the two directions cannot drift apart.
 */
#include "app/ui/theme/ThemeModeOption.h"

namespace lockmere {

QString themeModeName(ThemeModeOption option) {
    switch (option) {
        case ThemeModeOption::system:
            return QStringLiteral("system");
        case ThemeModeOption::dark:
            return QStringLiteral("dark");
        case ThemeModeOption::light:
            return QStringLiteral("light");
    }
    return QStringLiteral("dark");
}

std::optional<ThemeModeOption> themeModeFromName(const QString& name) {
    // A new enum value belongs in this list too, or its stored name would not be recognised.
    for (auto option : {ThemeModeOption::system, ThemeModeOption::dark, ThemeModeOption::light}) {
        if (themeModeName(option) == name)
            return option;
    }
    return std::nullopt;
}

}  // namespace lockmere
