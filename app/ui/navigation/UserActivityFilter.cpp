#include "app/ui/navigation/UserActivityFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace lockmere {

UserActivityFilter::UserActivityFilter(std::function<void()> onActivity, QObject* parent)
    : QObject(parent), onActivity_(std::move(onActivity)) {
    QCoreApplication::instance()->installEventFilter(this);
}

UserActivityFilter::~UserActivityFilter() {
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool UserActivityFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            // A press reaches its window first and is then passed on to the widgets inside;
            // counting it at the window counts it once.
            if (watched->isWindowType() && onActivity_)
                onActivity_();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace lockmere
