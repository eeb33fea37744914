#pragma once

#include "app/platform/time/Timers.h"

#include <QPointer>

#include <qcorotask.h>

#include <chrono>
#include <functional>

class QWidget;

namespace lockmere {

class HomeShell;

// The desktop integration's checks that follow each appearance of the home shell: the automatic
// update check, then the browser-extension prompt. The updater and the browser bridge plug them
// into the environment's `Hooks`; until then they do nothing.
class DeferredStartupChecks {
public:
    // Gets the shell and whether it is still shown (the dialog it may open sits over it).
    using UpdateCheck = std::function<QCoro::Task<void>(QWidget* shell, std::function<bool()> stillShown)>;
    using ExtensionPrompt = std::function<void(QWidget* shell, std::function<bool()> stillShown)>;

    struct Hooks {
        UpdateCheck updateCheck;
        ExtensionPrompt extensionPrompt;
    };

    // Waits `kDelay` on `timers` (a shell that goes away ends the wait); if the shell is still
    // shown, runs the update check (only when the preference `auto_update_check` is unset or
    // true; its errors are logged), then, if the shell is still shown, starts the extension
    // prompt. `timers` must outlive the wait.
    static QCoro::Task<void> _runDeferredStartupChecks(QPointer<HomeShell> shell, Timers& timers = Timers::system());

    static constexpr std::chrono::milliseconds kDelay{2000};
};

}  // namespace lockmere
