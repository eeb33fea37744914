#include "app/shell/home/DeferredStartupChecks.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/vault/Completion.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/shell/ShellLog.h"
#include "app/shell/home/HomeShell.h"

#include <QDebug>
#include <QObject>

#include <memory>

namespace lockmere {

namespace {

DeferredStartupChecks::Hooks& hooks() { return Environment::current().part<DeferredStartupChecks::Hooks>(); }

bool stillShown(const QPointer<HomeShell>& shell) { return shell && shell->isStillShown(); }

bool autoUpdateCheckEnabled() {
    try {
        return Platform::preferences().boolean(QStringLiteral("auto_update_check")).value_or(true);
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("[HomeShell] reading auto_update_check"), e);
        return true;
    }
}

}  // namespace

QCoro::Task<void> DeferredStartupChecks::_runDeferredStartupChecks(QPointer<HomeShell> shell, Timers& timers) {
    Completion waited;
    const std::unique_ptr<Timer> timer = timers.create([&waited] { waited.complete(); });
    timer->start(kDelay);
    // A shell that goes away ends the wait early (the waiter resumes on the next turn of the
    // event loop): nothing is left pending for it. The connection ends with this frame.
    QObject frame;
    if (shell)
        QObject::connect(shell.data(), &QObject::destroyed, &frame, [&waited, &timer] {
            timer->stop();
            waited.complete();
        });
    co_await waited;
    if (!stillShown(shell))
        co_return;
    if (autoUpdateCheckEnabled()) {
        if (auto check = hooks().updateCheck) {
            try {
                // Made before the wait: a temporary in the awaited expression would have to live
                // across the suspension.
                std::function<bool()> shown = [shell] { return stillShown(shell); };
                QCoro::Task<void> running = check(shell.data(), std::move(shown));
                co_await std::move(running);
            } catch (const std::exception& e) {
                logFailure(lcShell(), QStringLiteral("[HomeShell] update check"), e);
            }
        }
    }
    if (!stillShown(shell))
        co_return;
    if (auto prompt = hooks().extensionPrompt)
        prompt(shell.data(), [shell] { return stillShown(shell); });
}

}  // namespace lockmere
