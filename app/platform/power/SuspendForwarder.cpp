#include "app/platform/power/SuspendForwarder.h"

#include "app/platform/messaging/StandardMessageCodec.h"
#include "app/platform/power/LogindLoginManager.h"
#include "app/platform/power/PowerChannel.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>

namespace lockmere {

Q_LOGGING_CATEGORY(lcPower, "lockmere.power")

namespace {

// Outside the coroutines: a logging macro inside one gives its frame a member of internal type.
void warnPower(const QString& text) { qCWarning(lcPower).noquote() << text; }

}  // namespace

SuspendForwarder::SuspendForwarder(std::shared_ptr<LoginManager> manager, ChannelMessenger& messenger, QObject* parent)
    : QObject(parent), manager_(std::move(manager)), messenger_(messenger) {}

QCoro::Task<void> SuspendForwarder::start() {
    if (started_)
        co_return;
    if (!manager_ || !manager_->isAvailable()) {
        warnPower(QStringLiteral("[Power] login manager not reachable: vaults are not locked before suspend"));
        co_return;
    }
    started_ = true;
    connect(manager_.get(), &LoginManager::prepareForSleep, this, &SuspendForwarder::onPrepareForSleep);
    co_await takeInhibitor();
}

void SuspendForwarder::onPrepareForSleep(bool start) {
    if (!start) {
        sleeping_ = false;
        if (!inhibitor_) {
            auto task = takeInhibitor();
            Q_UNUSED(task);  // runs on by itself; it logs its own failures
        }
        return;
    }
    sleeping_ = true;
    if (!messenger_.send(kPowerChannelName, StandardMessageCodec::encodeText(kSuspendMessage)))
        qInfo() << "[Power] suspend announced before the power channel had a handler";
    // The handler has run (it locks synchronously): now the machine may sleep.
    inhibitor_.reset();
}

QCoro::Task<void> SuspendForwarder::takeInhibitor() {
    if (requesting_)
        co_return;
    requesting_ = true;
    QPointer<SuspendForwarder> self(this);
    std::unique_ptr<SleepInhibitor> inhibitor;
    try {
        inhibitor = co_await manager_->inhibitSleepDelay(QStringLiteral("Lockmere"),
                                                         QStringLiteral("Tresore vor dem Ruhezustand sperren"));
    } catch (const std::exception& e) {
        warnPower(QStringLiteral("[Power] no sleep delay lock: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    requesting_ = false;
    // A lock granted after the sleep began would only hold the sleep up: drop it.
    if (inhibitor && !sleeping_)
        inhibitor_ = std::move(inhibitor);
}

void SuspendForwarder::startForSystem() {
    static SuspendForwarder* forwarder = nullptr;
    if (forwarder)
        return;
    forwarder = new SuspendForwarder(std::make_shared<LogindLoginManager>());
    auto task = forwarder->start();
    Q_UNUSED(task);
}

}  // namespace lockmere
