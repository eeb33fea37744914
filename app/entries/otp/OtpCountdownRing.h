#pragma once

#include "app/platform/time/Timers.h"

#include <QColor>
#include <QWidget>

#include <memory>

class QPainter;

namespace lockmere {

// Paints the ring of `secondsLeft` out of `period` into the square `rect`.
void paintOtpRing(QPainter& painter, const QRect& rect, qint64 period, qint64 secondsLeft);
// Brand green above 5 seconds left, red from 5 down.
QColor otpRingColor(qint64 secondsLeft);

// The seconds left in the current one-time-code period: a ring filled by (seconds left ÷
// period) with the number in its centre, brand green above 5 seconds and red from 5 down.
// It ticks once a second while it exists; a period of 0 or less shows an empty ring.
class OtpCountdownRing : public QWidget {
    Q_OBJECT
public:
    explicit OtpCountdownRing(qint64 period, int size, QWidget* parent = nullptr, Timers& timers = Timers::system());

    void setPeriod(qint64 period);
    qint64 period() const { return period_; }
    qint64 secondsLeft() const { return secondsLeft_; }
    QColor ringColor() const;

    // One tick: reads the clock and repaints.
    void tick();

    QSize sizeHint() const override { return {size_, size_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 period_;
    int size_;
    qint64 secondsLeft_ = 0;
    std::unique_ptr<Timer> ticker_;
};

}  // namespace lockmere
