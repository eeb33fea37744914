#pragma once

#include "app/platform/time/Timers.h"

#include <QObject>

#include <memory>

namespace lockmere {

// One-shot idle timer for automatic locking. Its length is a 64-bit millisecond count: a timer
// takes an `int`, so long intervals (many days of minutes) run as a chain of shorter timer runs
// instead of overflowing it.
class AutoLockTimer : public QObject {
    Q_OBJECT
public:
    explicit AutoLockTimer(QObject* parent = nullptr, Timers& timers = Timers::system());
    ~AutoLockTimer() override;

    // (Re)starts the timer; a length of 0 or less only stops it.
    void start(qint64 intervalMs);
    void stop();

    bool isActive() const { return active_; }
    qint64 intervalMs() const { return intervalMs_; }
    // Milliseconds until it fires; 0 when it is not running.
    qint64 remainingMs() const;

    // Takes its timer from `timers` from now on (tests: a manual clock); stops a running one.
    void useTimers(Timers& timers);

signals:
    void expired();

private:
    void runNextStretch();

    std::unique_ptr<Timer> timer_;
    qint64 intervalMs_ = 0;
    qint64 leftAfterStretch_ = 0;  // what remains once the running timer has run out
    bool active_ = false;
};

}  // namespace lockmere
