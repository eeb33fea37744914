/*
 * Turns wheel steps over a scroll area's viewport into moves of its horizontal scroll bar, through
 * an event filter that the area owns.
 */
#include "app/entries/list/HorizontalWheel.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace lockmere {

namespace {

class SidewaysWheel : public QObject {
public:
    explicit SidewaysWheel(QAbstractScrollArea* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().x() != 0 ? wheel->angleDelta().x() : wheel->angleDelta().y();
        QScrollBar* bar = area_->horizontalScrollBar();
        if (bar->maximum() == 0)
            return false;
        // A usual wheel notch of 120 moves the bar by 60, and a positive delta moves it towards
        // the start. The bar clamps at its ends.
        bar->setValue(bar->value() - delta / 2);
        return true;
    }

private:
    QAbstractScrollArea* area_;
};

}  // namespace

void scrollSidewaysByWheel(QAbstractScrollArea* area) { area->viewport()->installEventFilter(new SidewaysWheel(area)); }

}  // namespace lockmere
