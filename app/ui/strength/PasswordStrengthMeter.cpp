/*
 * Shows a password score as four bars and an optional label, keeping the colours on screen apart
 * from the score they lead to. A new score is clamped and stored, the accessible name follows at
 * once, and a fade then blends the saved start colours towards the target ones. Each fade step
 * writes the shown colours and asks for a repaint, which takes the bar colours from there. A
 * palette change skips the fade and sets the target colours directly.
 */
#include "app/ui/strength/PasswordStrengthMeter.h"

#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace lockmere {

namespace {

constexpr int kBarHeight = 6;
constexpr int kSegmentGap = 4;
constexpr int kLabelSpacing = 6;
constexpr int kFadeMs = 300;

struct Level {
    const char16_t* label;
    QRgb color;
};

// Indexed by the clamped score, so the order is the scale and there must be an entry for each
// score from 0 to 4.
constexpr Level kLevels[] = {
    {u"Kein Passwort", 0x666666}, {u"Schwach", 0xFF4444},    {u"Mittel", 0xFF9900},
    {u"Stark", 0x44CC44},         {u"Sehr stark", 0x00FF00},
};

int limited(int score) { return std::clamp(score, 0, 4); }

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

PasswordStrengthMeter::PasswordStrengthMeter(int score, bool showLabel, QWidget* parent)
    : QWidget(parent), score_(limited(score)), showLabel_(showLabel), fade_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fade_->setDuration(kFadeMs);
    fade_->setEasingCurve(QEasingCurve::InOutCubic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        for (int i = 0; i < 4; ++i)
            shown_[i] = mix(from_[i], targetColor(i), t);
        labelShown_ = mix(labelFrom_, colorFor(score_), t);
        update();
    });
    // Gives the colours their first values without a fade; until then they are invalid QColors.
    snapToScore();
    updateAccessibleName();
}

QString PasswordStrengthMeter::labelFor(int score) { return QString::fromUtf16(kLevels[limited(score)].label); }

QColor PasswordStrengthMeter::colorFor(int score) { return QColor::fromRgb(kLevels[limited(score)].color); }

void PasswordStrengthMeter::setScore(int score) {
    score = limited(score);
    // Compared after clamping, so setting 9 while the score is 4 does not restart the fade.
    if (score == score_)
        return;
    score_ = score;
    updateAccessibleName();
    animateToScore();
}

void PasswordStrengthMeter::setShowLabel(bool show) {
    if (show == showLabel_)
        return;
    showLabel_ = show;
    updateGeometry();
    update();
}

QColor PasswordStrengthMeter::neutralColor() const {
    // The outline colour of the active theme, told apart by the palette's brightness.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xE0, 0xE0, 0xE0);
}

QColor PasswordStrengthMeter::targetColor(int segment) const {
    // With score 2, segments 0 and 1 take the colour of level 2, while 2 and 3 stay neutral.
    return segment < score_ ? colorFor(score_) : neutralColor();
}

void PasswordStrengthMeter::animateToScore() {
    fade_->stop();
    // Starting from the colours on screen lets a score change in mid-fade continue without a jump.
    // The copies must be made before start(), because the fade steps blend from them.
    from_ = shown_;
    labelFrom_ = labelShown_;
    fade_->start();
}

void PasswordStrengthMeter::snapToScore() {
    // A fade still running would overwrite these colours at its next step.
    fade_->stop();
    for (int i = 0; i < 4; ++i)
        shown_[i] = targetColor(i);
    labelShown_ = colorFor(score_);
    update();
}

void PasswordStrengthMeter::updateAccessibleName() {
    setAccessibleName(QStringLiteral("Passwortstärke: %1, %2 von 4").arg(labelFor(score_)).arg(score_));
}

QSize PasswordStrengthMeter::sizeHint() const {
    const int height = showLabel_ ? kBarHeight + kLabelSpacing + fontMetrics().height() : kBarHeight;
    return {200, height};
}

QSize PasswordStrengthMeter::minimumSizeHint() const { return {4 * 8 + 3 * kSegmentGap, sizeHint().height()}; }

void PasswordStrengthMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three gaps separate four segments: at width 200 each is (200 - 12) / 4 = 47 wide, and they
    // start at 0, 51, 102 and 153.
    const qreal segmentWidth = (width() - 3.0 * kSegmentGap) / 4.0;
    for (int i = 0; i < 4; ++i) {
        const QRectF segment(i * (segmentWidth + kSegmentGap), 0, segmentWidth, kBarHeight);
        painter.setBrush(shown_[i]);
        painter.drawRoundedRect(segment, kBarHeight / 2.0, kBarHeight / 2.0);
    }
    if (showLabel_) {
        // The level colours are the bar's; as text they are made readable on the theme's card
        // and page backgrounds ("Sehr stark" is bright green, too light on white).
        const ThemeColors& colors = ThemeColors::of(this);
        painter.setPen(readableOn(readableOn(labelShown_, colors.surface), colors.pageBackground));
        const QRect text(0, kBarHeight + kLabelSpacing, width(), fontMetrics().height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, labelFor(score_));
    }
}

void PasswordStrengthMeter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The shown colours are stored, so a new palette alone would not alter the neutral segments. A
    // new font changes the label's height and with it the size hint.
    if (event->type() == QEvent::PaletteChange)
        snapToScore();
    else if (event->type() == QEvent::FontChange)
        updateGeometry();
}

}  // namespace lockmere
