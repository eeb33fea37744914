#include "app/ui/widgets/MaxWidthBody.h"

#include <QEvent>

namespace lockmere {

MaxWidthBody::MaxWidthBody(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    content_->setParent(this);
    setSizePolicy(content_->sizePolicy());
    place();
}

QSize MaxWidthBody::sizeHint() const {
    QSize hint = content_->sizeHint();
    hint.setWidth(qMin(hint.width(), kMaxWidth));
    return hint;
}

QSize MaxWidthBody::minimumSizeHint() const { return content_->minimumSizeHint(); }

bool MaxWidthBody::hasHeightForWidth() const { return content_->hasHeightForWidth(); }

int MaxWidthBody::heightForWidth(int width) const { return content_->heightForWidth(qMin(width, kMaxWidth)); }

void MaxWidthBody::resizeEvent(QResizeEvent*) { place(); }

bool MaxWidthBody::event(QEvent* event) {
    // The content's own hints changed (a child shown or hidden): pass the news on.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void MaxWidthBody::place() {
    const int w = qMin(width(), kMaxWidth);
    content_->setGeometry((width() - w) / 2, 0, w, height());
}

}  // namespace lockmere
