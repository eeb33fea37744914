#pragma once

#include "app/ui/theme/ThemeModeOption.h"

#include <QObject>

#include <qcorotask.h>

namespace lockmere {

// Holds the appearance choice of the device. The root view watches it and applies the
// matching theme on every change.
class ThemeController : public QObject {
    Q_OBJECT
public:
    explicit ThemeController(QObject* parent = nullptr);

    ThemeModeOption themeMode() const { return mode_; }

    // Reads `theme_mode`. Absent: nothing, no notification. Present: a known name selects
    // that option, an unknown one keeps the current option; either way one notification.
    QCoro::Task<void> loadThemeMode();

    // Stores a different option, notifies, then writes it to `theme_mode` without waiting.
    void setThemeMode(ThemeModeOption option);

signals:
    void changed();

private:
    QCoro::Task<void> saveThemeMode(ThemeModeOption option);

    ThemeModeOption mode_ = ThemeModeOption::dark;
};

}  // namespace lockmere
