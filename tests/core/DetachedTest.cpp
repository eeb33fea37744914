/*
 * Checks what runDetached does with coroutines that finish after it has returned: where a failure
 * goes and when a continuation runs. The error sink is one global setting, so each test installs
 * its own and takes it away again before the captured variables go. The tests drive the event loop
 * themselves, by waiting for a condition or by opening a gate and draining events.
 */
#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <qcorotimer.h>

#include <memory>
#include <optional>

using namespace lockmere;

namespace {
// Waits a millisecond first, so that the exception is thrown from the event loop after runDetached
// has returned and cannot reach its caller.
QCoro::Task<void> failAfterTimer() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw VaultServiceException("kaputt");
}

// A result that arrives once the gate opens, or a failure instead.
QCoro::Task<int> answerAfter(test::Gate& gate, bool fail) {
    co_await gate.pass();
    if (fail)
        throw VaultServiceException("kaputt");
    co_return 42;
}

// Records what reached the error sink for the life of a test.
class SinkRecorder {
public:
    SinkRecorder() {
        setDetachedErrorSink([this](std::exception_ptr, const QString& tag) { tags << tag; });
    }
    // The sink holds `this`, so it must be removed before the recorder goes.
    ~SinkRecorder() { setDetachedErrorSink({}); }
    QStringList tags;
};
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

// The continuation runs only while its owner lives; a failure is reported whether it lives or not.
TEST(Detached, ContinuationRunsOnlyWhileItsOwnerLives) {
    struct Case {
        const char* name;
        bool ownerGone;
        bool fail;
        bool throwInThen;
        std::optional<int> seen;
        bool reported;
    };
    // In the last row the continuation stores 42 before it throws, so the value is seen and the
    // failure is still reported.
    const Case cases[] = {
        {"owner alive", false, false, false, 42, false},
        {"owner gone", true, false, false, std::nullopt, false},
        {"failure, owner alive", false, true, false, std::nullopt, true},
        {"failure, owner gone", true, true, false, std::nullopt, true},
        {"continuation fails", false, false, true, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SinkRecorder sink;
        test::Gate gate;
        auto owner = std::make_unique<QObject>();
        std::optional<int> seen;
        runDetached(
            answerAfter(gate, c.fail), owner.get(),
            [&, throwInThen = c.throwInThen](int value) {
                seen = value;
                if (throwInThen)
                    throw VaultServiceException("kaputt");
            },
            "owned");
        // Nothing may run before the gate opens; the owner, where the case asks for it, is
        // destroyed while the coroutine is still waiting.
        EXPECT_FALSE(seen.has_value());
        if (c.ownerGone)
            owner.reset();
        gate.open();
        test::drainEvents();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(sink.tags, c.reported ? QStringList{"owned"} : QStringList{});
    }
}
