/*
 * Draws a chip by hand and sizes it from the same constants the painting uses, so both must change
 * together. The setters store state and request a repaint, plus a new geometry where the size can
 * change. Painting picks its colours in layers, each overriding the one before: normal, compact,
 * selected, disabled. A release on the close glyph is taken out of the normal click path and
 * reported as a delete request.
 */
#include "app/ui/widgets/Chip.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lockmere {

namespace {
constexpr int kPad = 12;
constexpr int kCompactPad = 6;
constexpr int kIcon = 18;
constexpr int kClose = 16;
constexpr int kGap = 6;
}  // namespace

Chip::Chip(const QString& text, char16_t icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(AppFonts::text(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void Chip::setGlyph(char16_t icon) {
    icon_ = icon;
    updateGeometry();
    update();
}

void Chip::setDeletable(bool deletable) {
    deletable_ = deletable;
    updateGeometry();
    update();
}

void Chip::setAccent(std::optional<QColor> accent) {
    accent_ = accent;
    update();
}

void Chip::setCompact(bool compact) {
    compact_ = compact;
    setFont(AppFonts::text(compact ? 11 : 13));
    updateGeometry();
    update();
}

// Resolved at each use, so a chip without its own accent picks up a new theme colour at the next
// paint.
QColor Chip::accent() const { return accent_ ? *accent_ : ThemeColors::of(this).primary; }

QSize Chip::sizeHint() const {
    const int pad = compact_ ? kCompactPad : kPad;
    // A normal chip with a 50 pixel label, an icon and a close glyph is 24 + 50 + 24 + 22 = 120
    // wide.
    int w = pad * 2 + QFontMetrics(font()).horizontalAdvance(text());
    if (icon_)
        w += kIcon + kGap;
    if (deletable_)
        w += kClose + kGap;
    return {w, chipHeight()};
}

QRect Chip::closeRect() const {
    const int pad = compact_ ? kCompactPad : kPad;
    // In that 120 by 32 chip the close glyph starts at x = 120 - 12 - 16 = 92 and y = 8.
    return QRect(width() - pad - kClose, (height() - kClose) / 2, kClose, kClose);
}

void Chip::paintEvent(QPaintEvent*) {
    const ThemeColors& c = ThemeColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the one pixel border on whole pixels; without it the stroke
    // would straddle the widget edge and be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At the normal height of 32 the box is 31 high, which gives a radius of 15.5 and fully round
    // ends.
    const qreal radius = compact_ ? 6 : qMin<qreal>(20, box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);

    QColor fill = c.surface;
    QColor border = c.outline;
    QColor fg = c.onSurface;
    QColor iconColor = withOpacity(c.onSurface, 0.6);
    if (compact_) {
        fill = c.outline;
        // Zero alpha makes the border step below skip the stroke.
        border = Qt::transparent;
        fg = readableOn(c.secondaryText, c.outline);  // the light grey reads at 4.35:1 on it
        iconColor = fg;
    }
    if (selected_) {
        fill = withOpacity(accent(), c.chipSelectedOpacity);
        border = accent();
        // The dark theme's red reads at 4.0:1 on its own 20 % tint: lightened just enough.
        fg = readableOn(accent(), blendOver(fill, c.surface));
        iconColor = fg;
    }
    if (!isEnabled()) {
        fg = withOpacity(fg, 0.38);
        iconColor = withOpacity(iconColor, 0.38);
    }
    p.fillPath(path, fill);
    if (hovered_ && isEnabled())
        p.fillPath(path, withOpacity(c.onSurface, 0.06));
    if (border.alpha() > 0) {
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }

    int x = compact_ ? kCompactPad : kPad;
    if (icon_) {
        p.setFont(AppFonts::icon(kIcon));
        p.setPen(iconColor);
        p.drawText(QRect(x, 0, kIcon, height()), Qt::AlignCenter, QString(QChar(icon_)));
        x += kIcon + kGap;
    }
    p.setFont(font());
    p.setPen(fg);
    // With the 120 pixel chip the text runs from x = 36 to 92 - 6 = 86, exactly the 50 pixels that
    // sizeHint() measured.
    const int textRight = deletable_ ? closeRect().left() - kGap : width() - (compact_ ? kCompactPad : kPad);
    p.drawText(QRect(x, 0, textRight - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (deletable_) {
        p.setFont(AppFonts::icon(kClose));
        p.setPen(iconColor);
        p.drawText(closeRect(), Qt::AlignCenter, QString(QChar(icons::close)));
    }
}

void Chip::mouseReleaseEvent(QMouseEvent* event) {
    // The 16 pixel glyph reacts in a 24 by 24 area, and only while the button is still held down.
    // The base handler is skipped so that clicked() is not emitted, which is why the pressed state
    // is cleared here.
    if (deletable_ && isDown() && closeRect().adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
        setDown(false);
        event->accept();
        emit deleteRequested();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void Chip::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Chip::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace lockmere
