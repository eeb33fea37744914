/*
 * Lays out, paints and selects plain text that may break after any character. layoutFor is the
 * common base: size hints, painting and mouse hit-testing go through it, so a click lands on the
 * character that was drawn. The selection is a pair of text positions, anchor_ where it began and
 * cursor_ where it ends, in either order; equal values mean no selection. Mouse and keyboard
 * handlers only move these two and request a repaint.
 */
#include "app/ui/widgets/WrapAnywhereLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace lockmere {

WrapAnywhereLabel::WrapAnywhereLabel(QWidget* parent) : QLabel(parent) {
    // The label's own text control would wrap at word boundaries only; this widget lays the
    // text out and handles the selection itself.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Has to follow setTextInteractionFlags, which takes the focus policy away when no interaction
    // is left. Without focus the copy and select-all shortcuts would not arrive.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapAnywhereLabel::layoutFor(int width, QTextLayout& layout) const {
    layout.setText(text());
    layout.setFont(font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    const QMargins margins = contentsMargins();
    // At least 1, so a widget narrower than its margins still gets a valid line width.
    const qreal lineWidth = std::max(1, width - margins.left() - margins.right());
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(margins.left(), margins.top() + y));
        y += line.height();
    }
    layout.endLayout();
    // Margins count towards the height: three lines of 18 with margins of 4 above and below give
    // 62.
    return static_cast<int>(std::ceil(y)) + margins.top() + margins.bottom();
}

int WrapAnywhereLabel::heightForWidth(int width) const {
    QTextLayout layout;
    return layoutFor(width, layout);
}

QSize WrapAnywhereLabel::sizeHint() const {
    // Wide enough for the text on one line; the layout narrows it and asks heightForWidth.
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // The extra pixel makes up for the advance being rounded to a whole number; a width a fraction
    // too small would push the last character onto a second line.
    const int width = metrics.horizontalAdvance(text()) + margins.left() + margins.right() + 1;
    return {width, heightForWidth(width)};
}

QSize WrapAnywhereLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // Room for the font's widest character, and below for one line: the text can be squeezed to a
    // single column of characters.
    const int width = metrics.maxWidth() + margins.left() + margins.right();
    return {width, metrics.height() + margins.top() + margins.bottom()};
}

void WrapAnywhereLabel::setText(const QString& text) {
    // Positions in the old text mean nothing in the new one.
    anchor_ = cursor_ = 0;
    QLabel::setText(text);
}

int WrapAnywhereLabel::topOffset() const {
    // Centred vertically when the widget is taller than the text.
    return std::max(0, (height() - heightForWidth(width())) / 2);
}

void WrapAnywhereLabel::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    layoutFor(width(), layout);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QList<QTextLayout::FormatRange> selections;
    const int size = static_cast<int>(text().size());
    // Clamped because QLabel::setText is not virtual: a call through a QLabel pointer replaces the
    // text but keeps the old positions. A selection from 2 to 20 in a text now 8 long is painted
    // from 2 to 8.
    const int from = std::clamp(std::min(anchor_, cursor_), 0, size);
    const int to = std::clamp(std::max(anchor_, cursor_), 0, size);
    if (from < to) {
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = to - from;
        range.format.setBackground(palette().color(QPalette::Highlight));
        range.format.setForeground(palette().color(QPalette::HighlightedText));
        selections.append(range);
    }
    layout.draw(&painter, QPointF(0, topOffset()), selections);
}

// Finds the text position nearest to a point in widget coordinates. The vertical offset used for
// painting is taken off first. A point above the text falls to the first line, one below it to the
// last, so a drag that leaves the text still selects sensibly.
int WrapAnywhereLabel::positionAt(const QPoint& point) const {
    QTextLayout layout;
    layoutFor(width(), layout);
    const QPointF p(point.x(), point.y() - topOffset());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (p.y() < line.rect().bottom() || i == layout.lineCount() - 1)
            return line.xToCursor(p.x());
    }
    return 0;
}

void WrapAnywhereLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // A plain click puts both ends in the same place, which clears the selection; a drag then
    // moves only cursor_.
    anchor_ = cursor_ = positionAt(event->position().toPoint());
    update();
}

void WrapAnywhereLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    cursor_ = positionAt(event->position().toPoint());
    update();
}

void WrapAnywhereLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    anchor_ = 0;
    cursor_ = static_cast<int>(text().size());
    update();
}

void WrapAnywhereLabel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        anchor_ = 0;
        cursor_ = static_cast<int>(text().size());
        update();
        return;
    }
    QLabel::keyPressEvent(event);
}

void WrapAnywhereLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Kopieren"));
    // Decided once, when the menu opens.
    copy->setEnabled(anchor_ != cursor_);
    connect(copy, &QAction::triggered, this, [this] { copySelection(); });
    menu.exec(event->globalPos());
}

void WrapAnywhereLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The hints and the wrapped height depend on the font, so the parent layout has to ask again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

QString WrapAnywhereLabel::selectedText() const {
    // Ordered first, since a drag to the left leaves cursor_ before anchor_: anchor 9 and cursor 4
    // give the five characters from 4.
    const int from = std::clamp(std::min(anchor_, cursor_), 0, static_cast<int>(text().size()));
    const int to = std::clamp(std::max(anchor_, cursor_), 0, static_cast<int>(text().size()));
    return text().mid(from, to - from);
}

void WrapAnywhereLabel::copySelection() const {
    const QString selected = selectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

}  // namespace lockmere
