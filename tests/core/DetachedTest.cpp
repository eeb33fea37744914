#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <qcorotimer.h>

using namespace lockmere;

namespace {
QCoro::Task<void> failAfterTimer() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw VaultServiceException("kaputt");
}
}  // namespace

TEST(Detached, FailureAfterSuspensionReachesTheSink) {
    QString seenTag;
    QString seenText;
    setDetachedErrorSink([&](std::exception_ptr e, const QString& tag) {
        seenTag = tag;
        try {
            std::rethrow_exception(e);
        } catch (const LockmereException& ex) {
            seenText = ex.toString();
        }
    });
    runDetached(failAfterTimer(), "test");
    EXPECT_TRUE(test::waitUntil([&] { return !seenTag.isEmpty(); }));
    EXPECT_EQ(seenTag, "test");
    EXPECT_EQ(seenText, "VaultServiceException: kaputt");
    setDetachedErrorSink({});
}
