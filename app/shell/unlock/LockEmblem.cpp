#include "app/shell/unlock/LockEmblem.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QPainter>
#include <QVariantAnimation>

namespace lockmere {

LockEmblem::LockEmblem(bool pulsing, QWidget* parent) : QWidget(parent), glyph_(icons::lock) {
    setFixedSize(sizeHint());
    if (!pulsing)
        return;
    pulse_ = new QVariantAnimation(this);
    pulse_->setDuration(2000);
    pulse_->setStartValue(0.6);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setEndValue(0.6);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    opacity_ = 0.6;
    pulse_->start();
}

bool LockEmblem::isPulsing() const { return pulse_ && pulse_->state() == QAbstractAnimation::Running; }

void LockEmblem::setGlyph(char16_t glyph) {
    if (glyph == glyph_)
        return;
    glyph_ = glyph;
    update();
}

void LockEmblem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(8, 8, -8, -8);
    // Glow: a few widening rings that fade out.
    for (int i = 3; i >= 1; --i) {
        QColor glow = withOpacity(ThemeColors::of(this).primary, 0.08 * opacity_ / i);
        p.setPen(QPen(glow, 2.0 * i + 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(-i, -i, i, i));
    }
    p.setBrush(withOpacity(ThemeColors::of(this).primary, 0.10));
    p.setPen(QPen(withOpacity(ThemeColors::of(this).primary, opacity_), 2));
    p.drawEllipse(circle);
    p.setFont(AppFonts::icon(40));
    p.setPen(withOpacity(ThemeColors::of(this).primary, opacity_));
    p.drawText(circle, Qt::AlignCenter, QString(QChar(glyph_)));
}

}  // namespace lockmere
