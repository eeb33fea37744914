/*
 * Keeps the full string apart from what QLabel displays and cuts it anew when the text, the size
 * or the font changes. The preferred width is measured from the full string, so cutting does not
 * shrink it.
 */
#include "app/ui/widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace lockmere {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(QString());
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

QSize ElidedLabel::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(full_), QFontMetrics(font()).height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide() {
    const int width = contentsRect().width();
    // Without any width, as before a first layout, the full text stays in place instead of being
    // cut away.
    setText(width > 0 ? QFontMetrics(font()).elidedText(full_, Qt::ElideRight, width) : full_);
}

}  // namespace lockmere
