#include "app/platform/power/SuspendForwarder.h"

#include "app/platform/async/WhenDone.h"
#include "app/platform/power/LogindLoginManager.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QMetaMethod>

namespace lockmere {

Q_LOGGING_CATEGORY(lcPower, "lockmere.power")

namespace {

// Outside the coroutines: a logging macro inside one gives its frame a member of internal type.
void warnPower(const QString& text) { qCWarning(lcPower).noquote() << text; }

// Asks for a delay lock; none when it is refused (logged). Touches no forwarder, which may be
// gone by the time the answer comes.
QCoro::Task<std::unique_ptr<SleepInhibitor>> requestSleepDelay(std::shared_ptr<LoginManager> manager) {
    try {
        co_return co_await manager->inhibitSleepDelay(QStringLiteral("Lockmere"),
                                                      QStringLiteral("Tresore vor dem Ruhezustand sperren"));
    } catch (const std::exception& e) {
        warnPower(QStringLiteral("[Power] no sleep delay lock: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        warnPower(QStringLiteral("[Power] no sleep delay lock"));
    }
    co_return std::unique_ptr<SleepInhibitor>();
}

}  // namespace

SuspendForwarder::SuspendForwarder(std::shared_ptr<LoginManager> manager, QObject* parent)
    : QObject(parent), manager_(std::move(manager)) {}

void SuspendForwarder::start() {
    if (started_)
        return;
    if (!manager_ || !manager_->isAvailable()) {
        warnPower(QStringLiteral("[Power] login manager not reachable: vaults are not locked before suspend"));
        return;
    }
    started_ = true;
    connect(manager_.get(), &LoginManager::prepareForSleep, this, &SuspendForwarder::onPrepareForSleep);
    takeInhibitor();
}

void SuspendForwarder::onPrepareForSleep(bool start) {
    if (!start) {
        sleeping_ = false;
        if (!inhibitor_)
            takeInhibitor();
        return;
    }
    sleeping_ = true;
    if (!isSignalConnected(QMetaMethod::fromSignal(&SuspendForwarder::suspending)))
        qInfo() << "[Power] suspend announced before anything listened for it";
    emit suspending();
    // The receivers have run (they lock synchronously): now the machine may sleep.
    inhibitor_.reset();
}

void SuspendForwarder::takeInhibitor() {
    if (requesting_)
        return;
    requesting_ = true;
    whenDone(
        requestSleepDelay(manager_), this,
        [this](std::unique_ptr<SleepInhibitor> inhibitor) {
            requesting_ = false;
            // A lock granted after the sleep began would only hold the sleep up: drop it.
            if (inhibitor && !sleeping_)
                inhibitor_ = std::move(inhibitor);
        },
        [](std::exception_ptr) { warnPower(QStringLiteral("[Power] keeping the sleep delay lock failed")); });
}

SuspendForwarder& SuspendForwarder::startForSystem() {
    static SuspendForwarder* const forwarder = [] {
        auto* made = new SuspendForwarder(std::make_shared<LogindLoginManager>());
        made->start();
        return made;
    }();
    return *forwarder;
}

}  // namespace lockmere
