#pragma once

#include "app/platform/time/Timers.h"

#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <functional>

class QWidget;

namespace lockmere {

class Preferences;

// When the home shell offers the browser extension: not after "Nicht mehr anzeigen" or
// "Jetzt installieren", and not within 7 whole days of "Später".
class ExtensionPrompt {
public:
    static QString dismissedKey() { return QStringLiteral("browser_ext_dialog_dismissed"); }
    static QString laterKey() { return QStringLiteral("browser_ext_dialog_later"); }
    static constexpr qint64 kLaterDays = 7;

    // Whether the stored answers let the prompt come at `nowMs` (a "Später" in the future
    // keeps it away as well).
    static bool isDue(const Preferences& preferences, qint64 nowMs);

    // When due: waits `kDelay` on `timers` and then, while `stillShown` holds (asked again after
    // the next frame), opens the prompt over `shell`. `timers` must outlive the wait.
    static QCoro::Task<void> _maybeShowExtensionPrompt(QPointer<QWidget> shell, std::function<bool()> stillShown,
                                                       Timers& timers = Timers::system());

    static constexpr std::chrono::milliseconds kDelay{3000};
};

}  // namespace lockmere
