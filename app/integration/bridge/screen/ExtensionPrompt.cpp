/*
 * Decides from the stored answers whether the extension offer is due, and if so opens it after a
 * delay. The stored answers are checked once, before the waiting; whether the shell is still there
 * is checked after the delay and again one event loop turn later.
 */
#include "app/integration/bridge/screen/ExtensionPrompt.h"

#include "app/core/time/Clock.h"
#include "app/core/vault/Completion.h"
#include "app/integration/bridge/screen/ExtensionPromptDialog.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"

#include <QTimer>
#include <QWidget>

#include <qcorotimer.h>

namespace lockmere {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// The timer and the completion both live in the coroutine's frame, so the callback's reference
// stays valid during the wait.
QCoro::Task<void> wait(std::chrono::milliseconds ms, Timers& timers) {
    Completion waited;
    const std::unique_ptr<Timer> timer = timers.create([&waited] { waited.complete(); });
    timer->start(ms);
    co_await waited;
}

// The next turn of the event loop.
QCoro::Task<void> nextFrame() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

}  // namespace

bool ExtensionPrompt::isDue(const Preferences& preferences, qint64 nowMs) {
    if (preferences.boolean(dismissedKey()).value_or(false))
        return false;
    if (const std::optional<qint64> later = preferences.integer(laterKey())) {
        // The division drops the started day: 6 days and 23 hours count as 6 and keep the prompt
        // away, exactly 7 days let it come.
        if (*later > nowMs || (nowMs - *later) / kDayMs < kLaterDays)
            return false;
    }
    return true;
}

QCoro::Task<void> ExtensionPrompt::_maybeShowExtensionPrompt(QPointer<QWidget> shell, std::function<bool()> stillShown,
                                                             Timers& timers) {
    if (!isDue(Platform::preferences(), Clock::nowMs()))
        co_return;
    co_await wait(kDelay, timers);
    // `shell` turns null by itself when the widget is destroyed during a wait. An empty
    // `stillShown` counts as yes.
    auto shown = [&] { return shell && (!stillShown || stillShown()); };
    if (!shown())
        co_return;
    // After the next frame: the shell may have gone in between.
    co_await nextFrame();
    if (!shown())
        co_return;
    auto* dialog = new ExtensionPromptDialog(shell->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace lockmere
