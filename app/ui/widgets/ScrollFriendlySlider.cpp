#include "app/ui/widgets/ScrollFriendlySlider.h"

#include <QWheelEvent>

namespace lockmere {

ScrollFriendlySlider::ScrollFriendlySlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    // The wheel alone never gives it the focus.
    setFocusPolicy(Qt::StrongFocus);
}

void ScrollFriendlySlider::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();  // on to the page that scrolls
        return;
    }
    QSlider::wheelEvent(event);
}

}  // namespace lockmere
