#include "app/core/async/Detached.h"

#include "app/core/errors/FailureLog.h"

#include <QLoggingCategory>

namespace lockmere {

Q_LOGGING_CATEGORY(lcDetached, "lockmere.async")

namespace {

DetachedErrorSink& sinkSlot() {
    static DetachedErrorSink sink;
    return sink;
}

QCoro::Task<void> guarded(QCoro::Task<void> task, QString tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        logFailure(lcDetached(), tag, std::current_exception());
        if (auto& sink = sinkSlot())
            sink(std::current_exception(), tag);
    }
}

}  // namespace

void runDetached(QCoro::Task<void> task, QString tag) {
    // QCoro tasks start eagerly and free themselves when they finish, even when the
    // Task object returned here is dropped.
    auto detached = guarded(std::move(task), std::move(tag));
    Q_UNUSED(detached);
}

void setDetachedErrorSink(DetachedErrorSink sink) { sinkSlot() = std::move(sink); }

}  // namespace lockmere
