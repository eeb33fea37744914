#include "app/ui/widgets/MaxWidthBody.h"

#include <QEvent>

namespace lockmere {

MaxWidthBody::MaxWidthBody(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    content_->setParent(this);
    // A scroll area asks the height for its width only of a widget whose size policy says so;
    // without it, content that wraps (chips, long labels) got its one-line minimum height and
    // squeezed everything in it.
    QSizePolicy policy = content_->sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    place();
}

QSize MaxWidthBody::sizeHint() const {
    QSize hint = content_->sizeHint();
    hint.setWidth(qMin(hint.width(), kMaxWidth));
    return hint;
}

QSize MaxWidthBody::minimumSizeHint() const { return content_->minimumSizeHint(); }

bool MaxWidthBody::hasHeightForWidth() const { return content_->hasHeightForWidth(); }

int MaxWidthBody::heightForWidth(int width) const {
    // Never below the content's minimum; -1 (no preference) when its height does not depend on
    // the width.
    const int height = content_->heightForWidth(qMin(width, kMaxWidth));
    return height < 0 ? height : qMax(height, content_->minimumSizeHint().height());
}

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
