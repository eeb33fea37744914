/*
 * Runs one automatic check from start to end: builds a service, awaits its answer, stamps the time
 * of the check and awaits the dialog if there is something to offer. Each early return and both
 * catch blocks end the coroutine normally, so the awaiting caller sees no difference between them.
 */
#include "app/integration/update/UpdateChecks.h"

#include "app/core/errors/FailureLog.h"
#include "app/integration/IntegrationLog.h"
#include "app/integration/update/UpdateDialog.h"
#include "app/integration/update/UpdateException.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"

#include <QDateTime>
#include <QDebug>

namespace lockmere {

UpdateEnvironment UpdateChecks::environment() {
    const auto& factory = Environment::current().part<EnvironmentFactory>().make;
    return factory ? factory() : UpdateEnvironment::standard();
}

QCoro::Task<void> UpdateChecks::_autoCheckForUpdate(QPointer<QWidget> shell, std::function<bool()> stillShown) {
    try {
        auto service = std::make_shared<UpdateService>(environment());
        const std::optional<UpdateInfo> info = co_await service->checkForUpdate();
        Platform::preferences().setValue(lastUpdateCheckKey(), QDateTime::currentMSecsSinceEpoch());
        if (!info || !info->available)
            co_return;
        // The shell can be destroyed during the network wait, which the QPointer shows as null. An
        // empty `stillShown` counts as still shown.
        if (!shell || (stillShown && !stillShown()))
            co_return;
        QCoro::Task<void> dialog = showUpdateDialog(shell, *info, service);
        co_await std::move(dialog);
    } catch (const std::exception& e) {
        logUpdateFailure(QStringLiteral("[UpdateChecks] automatic check"), e);
    } catch (...) {
        logFailure(lcUpdate(), QStringLiteral("[UpdateChecks] automatic check"), std::current_exception());
    }
}

}  // namespace lockmere
