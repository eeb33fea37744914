/*
 * Sends failures of tasks nobody awaits to the log first and then to one process-wide sink, which
 * stays empty until setDetachedErrorSink fills it.
 */
#include "app/core/async/Detached.h"

#include "app/core/errors/FailureLog.h"

#include <QLoggingCategory>

namespace lockmere {

Q_LOGGING_CATEGORY(lcDetached, "lockmere.async")

namespace {

DetachedErrorSink& sinkSlot() {
    // A function-local static is built on first use, so calls during static initialization work
    // too.
    static DetachedErrorSink sink;
    return sink;
}

}  // namespace

void reportDetachedFailure(std::exception_ptr error, const QString& tag) {
    logFailure(lcDetached(), tag, error);
    if (auto& sink = sinkSlot())
        sink(error, tag);
}

void runDetached(QCoro::Task<void> task, QString tag) {
    whenDone<void>(std::move(task), nullptr, {},
                   [tag = std::move(tag)](std::exception_ptr error) { reportDetachedFailure(error, tag); });
}

void setDetachedErrorSink(DetachedErrorSink sink) { sinkSlot() = std::move(sink); }

}  // namespace lockmere
