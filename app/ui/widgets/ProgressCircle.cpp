/*
 * Draws a turning arc of changing length, driven by an endless animation from 0 to 1. Each step
 * requests a repaint, and paintEvent derives the angles from the current value alone. Showing
 * starts the animation, hiding stops it.
 */
#include "app/ui/widgets/ProgressCircle.h"

#include "app/ui/theme/ThemeColors.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace lockmere {

ProgressCircle::ProgressCircle(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), spin_(new QVariantAnimation(this)) {
    setFixedSize(diameter, diameter);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(1400);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressCircle::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void ProgressCircle::setTrackVisible(bool visible) {
    track_ = visible;
    update();
}

QColor ProgressCircle::color() const { return color_ ? *color_ : ThemeColors::of(this).primary; }

void ProgressCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(2.0, diameter_ / 9.0);
    // The pen is centred on its path, so half the stroke is cut off each side: diameter 36 gives
    // stroke 4, inset 2.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    if (track_) {
        p.setPen(QPen(ThemeColors::of(this).outline, stroke));
        p.drawEllipse(box);
    }
    // The arc grows and shrinks while the whole circle turns.
    const qreal t = spin_->currentValue().toReal();
    // 40 degrees at t = 0, 270 at t = 0.5, 40 again at t = 1. With two whole turns in `start`,
    // both ends of the loop look the same and the restart does not show.
    const qreal span = 40 + 230 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    const qreal start = -t * 720;
    QPen pen(color(), stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // drawArc takes sixteenths of a degree; negative values run clockwise.
    p.drawArc(box, qRound(start * 16), qRound(-span * 16));
}

void ProgressCircle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    spin_->start();
}

void ProgressCircle::hideEvent(QHideEvent* event) {
    spin_->stop();
    QWidget::hideEvent(event);
}

}  // namespace lockmere
