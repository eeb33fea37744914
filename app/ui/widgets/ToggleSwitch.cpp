/*
 * Paints a switch whose thumb slides after a click but jumps when code sets the state. The checked
 * state belongs to QAbstractButton; the animation only supplies the thumb's position from 0 (off)
 * to 1 (on).
 */
#include "app/ui/widgets/ToggleSwitch.h"

#include "app/ui/theme/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace lockmere {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_->setDuration(150);
    slide_->setStartValue(0.0);
    slide_->setEndValue(0.0);
    connect(slide_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::checkStateSet() {
    // Set from code: jump without animation.
    slide_->stop();
    slide_->setStartValue(isChecked() ? 1.0 : 0.0);
    slide_->setEndValue(isChecked() ? 1.0 : 0.0);
    update();
}

void ToggleSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    slide_->stop();
    // isChecked() is already the new state here, so the slide starts at its opposite: switching on
    // runs from 0 to 1. A click during a slide starts again from the far end.
    slide_->setStartValue(isChecked() ? 0.0 : 1.0);
    slide_->setEndValue(isChecked() ? 1.0 : 0.0);
    slide_->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const ThemeColors& c = ThemeColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Once the slide has stopped, the checked state alone decides the position.
    const qreal pos =
        slide_->state() == QAbstractAnimation::Running ? slide_->currentValue().toReal() : (isChecked() ? 1.0 : 0.0);
    const QRectF track = QRectF(rect()).adjusted(2, 6, -2, -6);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, track.height() / 2, track.height() / 2);
    p.fillPath(trackPath, isChecked() ? withOpacity(c.primary, 0.3) : c.outline);
    const qreal d = track.height() + 4;
    // At 52 x 32 the track is 48 x 20 from x = 2 and the thumb is 24 wide: x runs from 0 (off) to
    // 28 (on), so the thumb ends exactly at the widget's right edge.
    const qreal x = track.left() - 2 + pos * (track.width() - track.height());
    QColor thumb = isChecked() ? c.primary : c.hint;
    if (!isEnabled())
        thumb = withOpacity(thumb, 0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(QRectF(x, track.center().y() - d / 2, d, d));
}

}  // namespace lockmere
