#pragma once

#include "app/platform/power/LoginManager.h"

#include <QDBusConnection>

namespace lockmere {

// logind (org.freedesktop.login1) on the system D-Bus. Without a reachable bus or service it
// reports itself unavailable instead of failing.
class LogindLoginManager final : public LoginManager {
    Q_OBJECT
public:
    explicit LogindLoginManager(QDBusConnection connection = QDBusConnection::systemBus(), QObject* parent = nullptr);

    bool isAvailable() const override;
    QCoro::Task<std::unique_ptr<SleepInhibitor>> inhibitSleepDelay(QString who, QString why) override;

private slots:
    void onPrepareForSleep(bool start);

private:
    QDBusConnection connection_;
    bool subscribed_ = false;
};

}  // namespace lockmere
