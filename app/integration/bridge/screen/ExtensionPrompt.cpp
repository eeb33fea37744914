#include "app/integration/bridge/screen/ExtensionPrompt.h"

#include "app/core/time/Clock.h"
#include "app/integration/bridge/screen/ExtensionPromptDialog.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"

#include <QTimer>
#include <QWidget>

#include <qcorotimer.h>

namespace lockmere {

namespace {

std::chrono::milliseconds& delay() {
    static std::chrono::milliseconds value{3000};
    return value;
}

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

QCoro::Task<void> wait(std::chrono::milliseconds ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

}  // namespace

void ExtensionPrompt::setDelayForTesting(std::chrono::milliseconds value) { delay() = value; }

bool ExtensionPrompt::isDue(const Preferences& preferences, qint64 nowMs) {
    if (preferences.boolean(dismissedKey()).value_or(false))
        return false;
    if (const std::optional<qint64> later = preferences.integer(laterKey())) {
        if (*later > nowMs || (nowMs - *later) / kDayMs < kLaterDays)
            return false;
    }
    return true;
}

QCoro::Task<void> ExtensionPrompt::_maybeShowExtensionPrompt(QPointer<QWidget> shell,
                                                             std::function<bool()> stillShown) {
    if (!isDue(Platform::preferences(), Clock::nowMs()))
        co_return;
    co_await wait(delay());
    auto shown = [&] { return shell && (!stillShown || stillShown()); };
    if (!shown())
        co_return;
    // After the next frame: the shell may have gone in between.
    co_await wait(std::chrono::milliseconds(0));
    if (!shown())
        co_return;
    auto* dialog = new ExtensionPromptDialog(shell->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace lockmere
