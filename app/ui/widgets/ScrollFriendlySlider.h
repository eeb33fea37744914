#pragma once

#include <QSlider>

namespace lockmere {

// A slider in a scrolling page: the mouse wheel moves its value only once the slider has the
// focus (clicked or tabbed to). Otherwise the wheel scrolls the page, so a page scrolled past
// the slider keeps its value.
class ScrollFriendlySlider : public QSlider {
    Q_OBJECT
public:
    explicit ScrollFriendlySlider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace lockmere
