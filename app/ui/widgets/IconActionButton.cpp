/*
 * Draws a button with a single glyph and runs a stored callback when clicked. A glyph change
 * starts an animation that merely triggers repaints; painting reads its current value and mixes
 * the old and new glyph from it. Whether a callback is set decides the cursor, the highlight and
 * whether mouse presses are accepted.
 */
#include "app/ui/widgets/IconActionButton.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace lockmere {

namespace {
constexpr int kSide = 40;
constexpr int kGlyph = 22;
constexpr qreal kRadius = 10;
}  // namespace

IconActionButton::IconActionButton(char16_t icon, const QString& tooltip, std::function<void()> action,
                                   std::optional<QColor> color, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), color_(color), fade_(new QVariantAnimation(this)) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, but a click does not take the focus away from another widget.
    setFocusPolicy(Qt::TabFocus);
    fade_->setDuration(kFadeMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Connected once and reads action_ at click time, so setAction() can swap the callback without
    // reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
    // Goes through the setter so that an empty action also replaces the pointing hand set above.
    setAction(std::move(action));
}

void IconActionButton::setGlyph(char16_t icon) {
    if (icon == icon_)
        return;
    // During a running fade the oldest glyph is dropped: after A to B, a change to C fades from B
    // to C.
    previousIcon_ = icon_;
    icon_ = icon;
    // start() does nothing on a running animation, so it is stopped first to begin again at 0.
    fade_->stop();
    fade_->start();
    update();
}

void IconActionButton::setAction(std::function<void()> action) {
    action_ = std::move(action);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void IconActionButton::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void IconActionButton::setPrimaryColored(bool primary) {
    primary_ = primary;
    update();
}

bool IconActionButton::isFading() const { return fade_->state() == QAbstractAnimation::Running; }

QSize IconActionButton::sizeHint() const { return {kSide, kSide}; }

// An explicit colour wins over the primary flag, which wins over the dimmed default.
QColor IconActionButton::iconColor() const {
    if (color_)
        return *color_;
    if (primary_)
        return ThemeColors::of(this).primary;
    return withOpacity(ThemeColors::of(this).onSurface, 0.6);
}

void IconActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (action_ && (hovered_ || isDown())) {
        QPainterPath path;
        path.addRoundedRect(area, kRadius, kRadius);
        p.fillPath(path, withOpacity(ThemeColors::of(this).onSurface, isDown() ? 0.12 : 0.08));
    }
    p.setFont(AppFonts::icon(kGlyph));
    const QColor color = iconColor();
    // At t = 0.25 the old glyph is drawn with opacity 0.75 and the new one with 0.25. When no fade
    // runs, t is 1 and the old glyph is skipped.
    const qreal t = isFading() ? fade_->currentValue().toReal() : 1.0;
    if (t < 1.0 && previousIcon_) {
        p.setPen(withOpacity(color, 1.0 - t));
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(previousIcon_)));
    }
    p.setPen(withOpacity(color, t));
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(icon_)));
}

void IconActionButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconActionButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconActionButton::mousePressEvent(QMouseEvent* event) {
    if (!action_) {
        // An ignored press goes on to the parent widget, and the button never enters its pressed
        // state from it.
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

}  // namespace lockmere
