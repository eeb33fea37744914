/*
 * Keeps the current theme mode in memory and mirrors it to one preference key. A change is
 * announced before it is written, while loading announces the result but writes nothing back.
 */
#include "app/ui/theme/ThemeController.h"

#include "app/core/async/Detached.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"

namespace lockmere {

namespace {
const QString kThemeModeKey = QStringLiteral("theme_mode");
}

ThemeController::ThemeController(QObject* parent) : QObject(parent) {}

QCoro::Task<void> ThemeController::loadThemeMode() {
    const auto stored = Platform::preferences().value(kThemeModeKey);
    if (!stored)
        co_return;
    if (auto option = themeModeFromName(stored->toString()))
        mode_ = *option;
    emit changed();
}

void ThemeController::setThemeMode(ThemeModeOption option) {
    // Choosing the current option again neither notifies nor writes, so picking dark on a fresh
    // controller leaves the key absent.
    if (option == mode_)
        return;
    mode_ = option;
    emit changed();
    runDetached(saveThemeMode(option), QStringLiteral("saveThemeMode"));
}

QCoro::Task<void> ThemeController::saveThemeMode(ThemeModeOption option) {
    Platform::preferences().setValue(kThemeModeKey, themeModeName(option));
    co_return;
}

}  // namespace lockmere
