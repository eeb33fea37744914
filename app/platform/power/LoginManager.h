#pragma once

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>

namespace lockmere {

// A held sleep-delay lock. The system waits for its release (up to its own limit) before it
// suspends; destroying the object releases it.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
};

// What the suspend forwarding needs of the system's login manager (logind on Linux): the
// announcement that the machine is about to sleep or has woken, and a delay lock on sleep.
class LoginManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the login manager cannot be reached (no system bus, no logind).
    virtual bool isAvailable() const = 0;

    // Takes a "delay" inhibitor lock on sleep; fails with std::runtime_error when none is given.
    virtual QCoro::Task<std::unique_ptr<SleepInhibitor>> inhibitSleepDelay(QString who, QString why) = 0;

signals:
    // true: the machine is about to sleep; false: it has woken up again.
    void prepareForSleep(bool start);
};

}  // namespace lockmere
