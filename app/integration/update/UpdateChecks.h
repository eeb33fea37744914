#pragma once

#include "app/integration/update/UpdateService.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <functional>

namespace lockmere {

// The two ways an update check starts: automatically after the home shell appears, and from
// the settings' "Auf Updates prüfen". Each check builds its own UpdateService.
class UpdateChecks {
public:
    // Makes the environment every check's service gets; kept as a part of the program's
    // environment (tests point it at a stand-in). None: the standard one.
    struct EnvironmentFactory {
        std::function<UpdateEnvironment()> make;
    };
    static UpdateEnvironment environment();

    // The automatic check: asks for an update, records `last_update_check` (also when there
    // was no answer) and, when one is available and the shell is still shown, shows the
    // update dialog over it and waits until it is closed. Errors are logged, never raised.
    // (Whether it runs at all, `auto_update_check`, is the caller's decision.)
    static QCoro::Task<void> _autoCheckForUpdate(QPointer<QWidget> shell, std::function<bool()> stillShown);

    static QString lastUpdateCheckKey() { return QStringLiteral("last_update_check"); }
};

}  // namespace lockmere
