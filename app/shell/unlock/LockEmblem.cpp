/*
 * Paints a round emblem and, when pulsing, moves it through a fixed cycle of opacities. Show and
 * hide events start and stop the timer; each tick advances the frame number and requests a
 * repaint, which draws a cached pixmap, painting it first if it is missing. Glyph and palette
 * changes just request a repaint, because the cache compares what it was painted with on each use.
 */
#include "app/shell/unlock/LockEmblem.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>
#include <chrono>

namespace lockmere {

namespace {

// 2000 ms / 16 frames = 125 ms a frame, or 8 frames a second. The division is an integer one, so
// values that don't divide evenly would shorten the pulse slightly.
constexpr std::chrono::milliseconds kFrameInterval{LockEmblem::kPulseMs / LockEmblem::kPulseFrames};

}  // namespace

LockEmblem::LockEmblem(bool pulsing, QWidget* parent, Timers& timers)
    : QWidget(parent), glyph_(icons::lock), pulsing_(pulsing) {
    setFixedSize(sizeHint());
    // A still emblem has no timer at all, so the code that uses timer_ must allow for null.
    if (pulsing_)
        timer_ = timers.create([this] { step(); }, true);
}

LockEmblem::~LockEmblem() = default;

double LockEmblem::opacityOf(int frame) {
    // 0.6 -> 1.0 -> 0.6 over the pulse, eased in and out over the whole of it.
    static const QEasingCurve curve(QEasingCurve::InOutSine);
    // Frame 4 is a quarter of the way, eased to about 0.146, giving an opacity of about 0.72;
    // frame 8 gives 1.0, and frame 12 mirrors frame 4.
    const double progress = curve.valueForProgress(static_cast<double>(frame % kPulseFrames) / kPulseFrames);
    return progress < 0.5 ? 0.6 + 0.4 * (progress / 0.5) : 1.0 - 0.4 * ((progress - 0.5) / 0.5);
}

bool LockEmblem::isPulsing() const { return timer_ && timer_->isActive(); }

void LockEmblem::setGlyph(char16_t glyph) {
    if (glyph == glyph_)
        return;
    glyph_ = glyph;
    update();
}

void LockEmblem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updatePulse();
}

// Also called for the spontaneous hide of a minimised window, whose widgets stay "visible".
void LockEmblem::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updatePulse();
}

void LockEmblem::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void LockEmblem::updatePulse() {
    if (!timer_)
        return;
    const QWidget* top = window();
    const bool seen = isVisible() && !top->isMinimized();
    // Show and hide events may arrive without a real change; a running timer is left alone so that
    // its current interval isn't restarted.
    if (seen == timer_->isActive())
        return;
    if (seen)
        timer_->start(kFrameInterval);
    else
        timer_->stop();
}

void LockEmblem::step() {
    frame_ = (frame_ + 1) % kPulseFrames;
    update();
}

void LockEmblem::paintFrame(QPainter& p, double opacity) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = ThemeColors::of(this).primary;
    // The 8 px inset leaves room for the glow: the widest ring lies 3 px further out with half of
    // its 8 px pen beyond that, 7 px in all.
    const QRectF circle = QRectF(rect()).adjusted(8, 8, -8, -8);
    // Glow: a few widening rings that fade out.
    for (int i = 3; i >= 1; --i) {
        p.setPen(QPen(withOpacity(primary, 0.08 * opacity / i), 2.0 * i + 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(-i, -i, i, i));
    }
    p.setBrush(withOpacity(primary, 0.10));
    p.setPen(QPen(withOpacity(primary, opacity), 2));
    p.drawEllipse(circle);
    p.setFont(AppFonts::icon(40));
    p.setPen(withOpacity(primary, opacity));
    p.drawText(circle, Qt::AlignCenter, QString(QChar(glyph_)));
}

const QPixmap& LockEmblem::cachedFrame() {
    const QColor color = ThemeColors::of(this).primary;
    const qreal ratio = devicePixelRatioF();
    // One changed input makes all the frames outdated, so they are dropped together and repainted
    // one by one as the pulse reaches them.
    if (color != framesColor_ || glyph_ != framesGlyph_ || ratio != framesRatio_) {
        frames_.fill(QPixmap());
        framesColor_ = color;
        framesGlyph_ = glyph_;
        framesRatio_ = ratio;
    }
    // Folds the falling half onto the rising one: frame 13 uses entry 3. The result runs from 0 to
    // 8, which fits the 9 entries.
    const int distinct = std::min(frame_, kPulseFrames - frame_);
    QPixmap& cached = frames_[static_cast<size_t>(distinct)];
    if (cached.isNull()) {
        // Sized in device pixels to stay sharp on scaled screens: at a ratio of 1.5, 96 px becomes
        // 144.
        cached = QPixmap(size() * ratio);
        cached.setDevicePixelRatio(ratio);
        cached.fill(Qt::transparent);
        QPainter p(&cached);
        paintFrame(p, opacityOf(distinct));
    }
    return cached;
}

void LockEmblem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!pulsing_) {
        paintFrame(p, 1.0);
        return;
    }
    p.drawPixmap(0, 0, cachedFrame());
}

}  // namespace lockmere
