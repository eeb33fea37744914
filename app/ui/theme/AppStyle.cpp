/*
 * Wraps Qt's Fusion style and changes two things: the font of push buttons, set when a widget is
 * polished, and the check box indicator, painted by hand. Other primitives are passed on to
 * Fusion. The check box takes its colours from the style option's palette, so it follows the
 * installed theme.
 */
#include "app/ui/theme/AppStyle.h"

#include "app/ui/theme/AppFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace lockmere {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // A button without the property yields an empty string and gets the 16 px bold font. The
        // property is read only here, so a later change takes effect at the next polish.
        const bool text = button->property("variant").toString() == QLatin1String("text");
        button->setFont(AppFonts::text(text ? 14 : 16, text ? QFont::DemiBold : QFont::Bold, 0.5));
    }
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element == PE_IndicatorCheckBox) {
        drawCheckBox(option, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// A rounded box: outlined in the placeholder colour when off, filled with the highlight colour
// and a tick in the highlighted-text colour when on (a filled square alone does not read as
// ticked).
void AppStyle::drawCheckBox(const QStyleOption* option, QPainter* painter) {
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partial = option->state & State_NoChange;
    const QPalette& palette = option->palette;
    // The inset keeps the outline inside the rectangle: the 2 px pen reaches 1 px beyond the box,
    // which leaves 0.5 px.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    // The painter belongs to the caller, so its pen, brush and render hint are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (on || partial) {
        const QColor fill =
            enabled ? palette.color(QPalette::Highlight) : palette.color(QPalette::Disabled, QPalette::Text);
        painter->setPen(QPen(fill, 1.5));
        painter->setBrush(fill);
        painter->drawRoundedRect(box, 3, 3);
        // An eighth of the box: a width of 15 gives 1.875, and below 12 the minimum of 1.5
        // applies.
        QPen mark(palette.color(QPalette::HighlightedText), qMax(1.5, box.width() / 8.0), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin);
        painter->setPen(mark);
        // Without this the open tick path would be filled as a triangle.
        painter->setBrush(Qt::NoBrush);
        if (partial) {
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                              QPointF(box.right() - box.width() * 0.25, box.center().y()));
        } else {
            QPainterPath tick;
            // In a box of 15 by 15 the tick runs from (3.3, 7.8) down to (6.3, 10.8) and up to
            // (11.7, 4.5), measured from the box's top left corner.
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            painter->drawPath(tick);
        }
    } else {
        const QColor border =
            enabled ? palette.color(QPalette::PlaceholderText) : palette.color(QPalette::Disabled, QPalette::Text);
        painter->setPen(QPen(border, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 3, 3);
    }
    if (option->state & State_HasFocus) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    painter->restore();
}

}  // namespace lockmere
