#pragma once

#include "app/platform/async/WhenDone.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <utility>

namespace lockmere {

// Fire-and-forget for coroutines. A task that nobody awaits would lose its exception
// silently; everything started without waiting goes through `runDetached`, which logs the
// failure under `tag` and hands it to the installed error sink (the crash reporter, later).
//
// Convention for coroutines in QObjects and widgets: after every co_await, check a
// QPointer to `this` before touching members; the object may be gone by then. Better, let the
// owner's part run as the continuation below, which is guarded by construction.
void runDetached(QCoro::Task<void> task, QString tag);

// Logs a failure of a detached task under `tag` and hands it to the error sink.
void reportDetachedFailure(std::exception_ptr error, const QString& tag);

// As above, and hands the task's result to `then` only while `owner` exists (whenDone): an
// owner destroyed during the wait never sees it, so `then` uses the owner's members without a
// guard. A failure of the task or of `then` is logged and reported as above.
template <typename T>
void runDetached(QCoro::Task<T> task, const QObject* owner, ResultHandlerOf<T> then, QString tag) {
    whenDone<T>(std::move(task), owner, std::move(then),
                [tag = std::move(tag)](std::exception_ptr error) { reportDetachedFailure(error, tag); });
}

// Receives every exception that escaped a detached task. Default: none (log only).
using DetachedErrorSink = std::function<void(std::exception_ptr, const QString& tag)>;
void setDetachedErrorSink(DetachedErrorSink sink);

}  // namespace lockmere
