/*
 * Recognises a downward drag on attached scroll areas and runs one asynchronous action for it. The
 * event filter notes the press and judges the whole movement at the release; run then shows the
 * progress circle, awaits the action and emits refreshFinished. refresh enters the same run
 * without an area, so no circle is created. The attached areas share the press state and the
 * refreshing flag.
 */
#include "app/entries/list/PullToRefresh.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/entries/EntriesLog.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QMouseEvent>
#include <QScrollBar>

namespace lockmere {

PullToRefresh::PullToRefresh(QObject* parent) : QObject(parent) {}

void PullToRefresh::attach(QAbstractScrollArea* area) { area->viewport()->installEventFilter(this); }

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    auto* viewport = qobject_cast<QWidget*>(watched);
    auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!area)
        return false;
    // Only watches: the events still reach the area (rows, swipes).
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            pulling_ = mouse->button() == Qt::LeftButton && area->verticalScrollBar()->value() == 0;
            pressPos_ = mouse->position().toPoint();
            pressArea_ = area;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint delta = mouse->position().toPoint() - pressPos_;
            // Press and release must reach the same area, and the drag must be more than twice as
            // tall as wide: 90 down with 40 across passes, 90 with 45 does not.
            if (pulling_ && pressArea_ == area && delta.y() > kThreshold && delta.y() > 2 * std::abs(delta.x()))
                runDetached(run(area), QStringLiteral("PullToRefresh"));
            pulling_ = false;
            break;
        }
        default:
            break;
    }
    return false;
}

void PullToRefresh::refresh() { runDetached(run(nullptr), QStringLiteral("PullToRefresh")); }

QCoro::Task<void> PullToRefresh::run(QPointer<QAbstractScrollArea> area) {
    // A second pull while one runs, or one with no action set, ends here without emitting
    // refreshFinished.
    if (refreshing_ || !action_)
        co_return;
    refreshing_ = true;
    // The action may outlive this object, so the guard is checked after the wait, before a member
    // is touched.
    QPointer<PullToRefresh> self(this);
    if (area) {
        indicator_ = new ProgressCircle(28, area);
        indicator_->move((area->width() - 28) / 2, 12);
        indicator_->show();
    }
    try {
        co_await action_();
    } catch (const std::exception& e) {
        logFailure(lcEntries(), QStringLiteral("[PullToRefresh]"), e);
    } catch (...) {
        logFailure(lcEntries(), QStringLiteral("[PullToRefresh]"), std::current_exception());
    }
    if (!self)
        co_return;
    refreshing_ = false;
    if (indicator_)
        indicator_->deleteLater();
    emit refreshFinished();
}

}  // namespace lockmere
