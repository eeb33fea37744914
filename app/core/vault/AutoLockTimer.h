#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

namespace lockmere {

// One-shot idle timer for automatic locking. Its length is a 64-bit millisecond count: a QTimer
// takes an `int`, so long intervals (many days of minutes) are covered by re-arming the timer
// until the deadline has passed instead of overflowing it.
class AutoLockTimer : public QObject {
    Q_OBJECT
public:
    explicit AutoLockTimer(QObject* parent = nullptr);

    // (Re)starts the timer; a length of 0 or less only stops it.
    void start(qint64 intervalMs);
    void stop();

    bool isActive() const { return active_; }
    qint64 intervalMs() const { return intervalMs_; }
    // Milliseconds until it fires; 0 when it is not running.
    qint64 remainingMs() const;

signals:
    void expired();

private:
    void arm();

    QTimer timer_;
    QDeadlineTimer deadline_;
    qint64 intervalMs_ = 0;
    bool active_ = false;
};

}  // namespace lockmere
