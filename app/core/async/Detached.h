#pragma once

#include <QString>

#include <qcorotask.h>

#include <exception>
#include <functional>

namespace lockmere {

// Fire-and-forget for coroutines. A task that nobody awaits would lose its exception
// silently; everything started without waiting goes through `runDetached`, which logs the
// failure under `tag` and hands it to the installed error sink (the crash reporter, later).
//
// Convention for coroutines in QObjects and widgets: after every co_await, check a
// QPointer to `this` before touching members; the object may be gone by then.
void runDetached(QCoro::Task<void> task, QString tag);

// Receives every exception that escaped a detached task. Default: none (log only).
using DetachedErrorSink = std::function<void(std::exception_ptr, const QString& tag)>;
void setDetachedErrorSink(DetachedErrorSink sink);

}  // namespace lockmere
