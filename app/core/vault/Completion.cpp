/*
 * Wakes the coroutines waiting for a one-time event by posting each resume to the application's
 * event loop, or by resuming directly without an application object.
 */
#include "app/core/vault/Completion.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lockmere {

void Completion::complete() {
    if (done_)
        return;
    done_ = true;
    // Moved to a local first: a waiter resumed directly may drop the last pointer to this object,
    // and the loop must not touch members then.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    QCoreApplication* app = QCoreApplication::instance();
    for (auto waiter : waiters) {
        if (app)
            QMetaObject::invokeMethod(
                app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        else
            waiter.resume();
    }
}

std::shared_ptr<Completion> Completion::done() {
    auto completion = std::make_shared<Completion>();
    completion->complete();
    return completion;
}

}  // namespace lockmere
