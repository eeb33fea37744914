#pragma once

#include "app/ui/theme/ThemeModeOption.h"

#include <QWidget>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// The bodies of the three option sheets (a `SheetHeader` whose rows close the sheet with
// their value). A current value that is not among the options checks no row.
QWidget* buildAutoLockSheet(qint64 currentMinutes);
QWidget* buildClipboardSheet(qint64 currentSeconds);
QWidget* buildThemeModeSheet(ThemeModeOption current);

// Shows the sheet and waits for the choice; none when it was dismissed.
QCoro::Task<std::optional<int>> chooseAutoLockMinutesSheet(const QWidget* context, qint64 currentMinutes);
QCoro::Task<std::optional<int>> chooseClipboardSecondsSheet(const QWidget* context, qint64 currentSeconds);
QCoro::Task<std::optional<ThemeModeOption>> chooseThemeModeSheet(const QWidget* context, ThemeModeOption current);

// "System", "Dunkel", "Hell".
QString themeModeLabel(ThemeModeOption option);

}  // namespace lockmere
