#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// The appearance choice; stored by value name in the preference `theme_mode`.
enum class ThemeModeOption { system, dark, light };

QString themeModeName(ThemeModeOption option);
std::optional<ThemeModeOption> themeModeFromName(const QString& name);

}  // namespace lockmere
