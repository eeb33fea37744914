/*
 * Each tick reads the clock, stores the seconds left in the period and asks for a repaint;
 * painting then works from that stored number, so the arc, the digits and the accessible name
 * agree. The drawing itself is a free function of plain values, so it can also be used without the
 * widget.
 */
#include "app/entries/otp/OtpCountdownRing.h"

#include "app/core/time/Clock.h"
#include "app/entries/otp/Totp.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QPainter>

namespace lockmere {

OtpCountdownRing::OtpCountdownRing(qint64 period, int size, QWidget* parent, Timers& timers)
    : QWidget(parent), period_(period), size_(size), ticker_(timers.create([this] { tick(); }, true)) {
    setFixedSize(size, size);
    ticker_->start(std::chrono::seconds(1));
    // The timer first fires after a second, so this call fills secondsLeft_ before the first
    // paint, which would otherwise show 0.
    tick();
}

void OtpCountdownRing::setPeriod(qint64 period) {
    if (period == period_)
        return;
    period_ = period;
    tick();
}

// The theme's roles, not the fixed brand colours: the seconds are drawn in this colour too.
QColor otpRingColor(qint64 secondsLeft) {
    const ThemeColors& c = ThemeColors::of(nullptr);
    return secondsLeft > 5 ? c.primary : c.error;
}

void paintOtpRing(QPainter& p, const QRect& rect, qint64 period, qint64 secondsLeft) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const int size = std::min(rect.width(), rect.height());
    const qreal stroke = qMax<qreal>(2.5, size / 12.0);
    // The pen is centred on the outline, so half its width plus one pixel comes off each side: at
    // size 40 the stroke is 3.33 and the inset 2.67.
    const QRectF ring = QRectF(rect).adjusted(stroke / 2 + 1, stroke / 2 + 1, -stroke / 2 - 1, -stroke / 2 - 1);
    const QColor color = otpRingColor(secondsLeft);

    p.setPen(QPen(withOpacity(color, 0.2), stroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (period > 0) {
        // With 10 of 30 seconds left the fraction is 1/3 and the span -1920, which is 120 degrees
        // clockwise.
        const qreal fraction = qBound<qreal>(0, static_cast<qreal>(secondsLeft) / period, 1);
        QPen arc(color, stroke);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // Qt angles are in 1/16 degree, counter-clockwise from three o'clock: start at twelve.
        p.drawArc(ring, 90 * 16, -qRound(fraction * 360 * 16));

        p.setPen(color);
        p.setFont(AppFonts::text(qMax(10, size * 3 / 8), QFont::Bold));
        p.drawText(rect, Qt::AlignCenter, QString::number(secondsLeft));
    }
    p.restore();
}

QColor OtpCountdownRing::ringColor() const { return otpRingColor(secondsLeft_); }

void OtpCountdownRing::tick() {
    secondsLeft_ = otpSecondsLeft(period_, Clock::nowMs());
    setAccessibleName(QString::number(secondsLeft_));
    update();
}

void OtpCountdownRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintOtpRing(p, rect(), period_, secondsLeft_);
}

}  // namespace lockmere
