/*
 * Runs BreachChecker lookups against a local HTTP server and checks the number each one ends with:
 * the count found for the password, 0 when its suffix is not in the answer, -1 when the lookup
 * fails. A test builds a RangeStandIn whose handler makes the answer, points a checker at it
 * through settingsFor, and lets the event loop run, since the server lives in the test's own
 * thread and cannot answer while the test blocks. What the server recorded (paths, completed,
 * hungUpEarly) then shows how the client behaved on the wire.
 */
#include "app/entries/breach/BreachChecker.h"
#include "app/entries/breach/BreachRange.h"
#include "app/platform/fakes/ManualTimers.h"
#include "tests/entries/breach/RangeStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// The last 35 of the 40 hex digits; the first five, 5BAA6, are what the request path carries.
const QString kSuffix = QStringLiteral("1EC41E8670B0E3FBB137F773CF1EC821A1D");  // of "password"
// Another well-formed suffix, which matches none of the passwords looked up here, so an answer
// also holds a line that has to be passed over.
const QString kOther = QStringLiteral("00D4F6E8FA6EECAD2A3AA415EEC418D38EC");

// The default limit of 5 s is shorter than the 8 s that lookUp waits, so a stuck request ends as
// -1 from the checker and not as an empty result.
BreachCheckSettings settingsFor(const RangeStandIn& server, int timeoutMs = 5000) {
    BreachCheckSettings settings;
    settings.baseAddress = server.baseAddress();
    settings.pacingMs = 0;
    settings.requestTimeoutMs = timeoutMs;
    return settings;
}

// Starts a lookup and lets the event loop run until it ends (or 8 s pass).
std::optional<qint64> lookUp(BreachChecker& checker, const QString& password) {
    std::optional<qint64> result;
    // The task and the target are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures stay in the lambda object. `out` refers to the caller's
    // variable, which has to outlive the last resume.
    auto run = [](QCoro::Task<qint64> task, std::optional<qint64>& out) -> QCoro::Task<> {
        out = co_await std::move(task);
    };
    auto task = run(checker.breachCount(password), result);
    // If the wait runs out, result stays empty, and an empty optional equals no number, so the
    // comparison in the test fails even where -1 is expected.
    waitUntil([&] { return result.has_value(); }, 8000);
    return result;
}

// The wanted line comes second: a reader that took the first line without comparing suffixes would
// report 3.
QByteArray answerWith(const QString& suffix, int count) {
    return kOther.toLatin1() + ":3\r\n" + suffix.toLatin1() + ':' + QByteArray::number(count) + "\r\n";
}

}  // namespace

TEST(BreachChecker, SendsOnlyThePrefixAndReadsTheCount) {
    RangeStandIn server([](const QString&) { return RangeAnswer{.body = answerWith(kSuffix, 3730471)}; });
    BreachChecker checker(settingsFor(server));
    EXPECT_EQ(lookUp(checker, QStringLiteral("password")), 3730471);
    // The same answer is valid for this password too, but holds no line for it: that is 0, not the
    // -1 of a failure.
    EXPECT_EQ(lookUp(checker, QStringLiteral("something else entirely")), 0);
    // The second path is compared with itself, so this line fixes the first path and the number of
    // requests, two; the next two lines check the shape of the second. value(1) gives an empty
    // string if there was no second request.
    EXPECT_EQ(server.paths, (QStringList{QStringLiteral("/range/5BAA6"), server.paths.value(1)}));
    EXPECT_TRUE(server.paths.value(1).startsWith(QStringLiteral("/range/")));
    // "/range/" has 7 characters, which leaves room for the 5 digits of the prefix and nothing
    // more.
    EXPECT_EQ(server.paths.value(1).size(), 12);
    EXPECT_EQ(server.userAgents.value(0), QByteArray("Lockmere-PasswordManager"));
}

TEST(BreachChecker, FailedLookupsCountMinusOne) {
    struct Case {
        const char* name;
        RangeAnswer answer;
    };
    // Each answer holds a proper hit with count 5, so a 5 instead of -1 would show that the body
    // was used in spite of the failure. In the last case 78 bytes arrive (two lines of 39) where
    // the head promised 4000.
    const Case cases[] = {
        {"status 404", RangeAnswer{.status = 404, .body = answerWith(kSuffix, 5)}},
        {"status 429", RangeAnswer{.status = 429, .body = answerWith(kSuffix, 5)}},
        {"not UTF-8", RangeAnswer{.body = answerWith(kSuffix, 5) + "\xFF\xFE"}},
        {"connection closed mid-answer", RangeAnswer{.body = answerWith(kSuffix, 5), .declaredLength = 4000}},
    };
    for (const Case& c : cases) {
        RangeStandIn server([&](const QString&) { return c.answer; });
        BreachChecker checker(settingsFor(server));
        EXPECT_EQ(lookUp(checker, QStringLiteral("password")), -1) << c.name;
    }
    // Nobody listening any more.
    QString address;
    {
        // The end of this block destroys the server, and its destructor closes the listening
        // socket, so the address kept outside leads to a port where the connection fails.
        RangeStandIn gone([](const QString&) { return RangeAnswer{}; });
        address = gone.baseAddress();
    }
    BreachCheckSettings settings;
    settings.baseAddress = address;
    BreachChecker checker(settings);
    EXPECT_EQ(lookUp(checker, QStringLiteral("password")), -1);
}

TEST(BreachChecker, ByteLimitHoldsOnTheWireExactly) {
    // Exactly 1 MiB is accepted, also without a declared length.
    QByteArray exact = answerWith(kSuffix, 9);
    // The padding goes in front, so the matching line stays the last one: 1,048,576 - 78 =
    // 1,048,498 spaces, which the parser trims off the first line.
    exact.prepend(QByteArray(kRangeMaxBytes - exact.size(), ' '));
    ASSERT_EQ(exact.size(), kRangeMaxBytes);
    // The handler captures `exact` by reference, so the byte added further down changes what this
    // same server sends for the second lookup. Without a declared length the client has to count
    // the bytes it receives.
    RangeStandIn server([&](const QString&) { return RangeAnswer{.body = exact, .declareLength = false}; });
    BreachChecker checker(settingsFor(server));
    EXPECT_EQ(lookUp(checker, QStringLiteral("password")), 9);

    // At 1,048,577 bytes the hit is still in the answer, but the result has to be -1 and not 9.
    exact.prepend(' ');
    EXPECT_EQ(lookUp(checker, QStringLiteral("password")), -1);
}

TEST(BreachChecker, OversizedAnswersAreAbortedWhileDownloading) {
    // The stand-in sends part of the answer, then waits 5 s for the client to hang up before
    // sending the rest; a client that checks the limits as data arrives hangs up at once.
    struct Case {
        const char* name;
        RangeAnswer answer;
    };
    // In the first two cases the part sent before the pause is already over a limit: 1 MiB + 4096
    // bytes, or 60,000 line feeds. In the third the pause comes right after the head, so the
    // declared 2 MiB is the one thing the client can judge by.
    const Case cases[] = {
        {"more than 1 MiB, no declared length", RangeAnswer{.body = QByteArray(3 * kRangeMaxBytes, ' '),
                                                            .declareLength = false,
                                                            .pauseAfterBytes = kRangeMaxBytes + 4096}},
        {"more than 50,000 lines",
         RangeAnswer{.body = QByteArray(80'000, '\n'), .declareLength = false, .pauseAfterBytes = 60'000}},
        {"declared length above 1 MiB", RangeAnswer{.body = QByteArray(2 * kRangeMaxBytes, ' '), .pauseAfterBytes = 0}},
    };
    for (const Case& c : cases) {
        RangeAnswer answer = c.answer;
        answer.pauseMs = 5000;
        RangeStandIn server([&](const QString&) { return answer; });
        // The client's own limit of 8 s is longer than the 5 s pause, so its time limit cannot be
        // what makes it hang up during the pause.
        BreachChecker checker(settingsFor(server, 8000));
        EXPECT_EQ(lookUp(checker, QStringLiteral("password")), -1) << c.name;
        // Hung up during the pause: a client that read on would have let the stand-in complete.
        EXPECT_TRUE(waitUntil([&] { return server.hungUpEarly == 1; }, 2000)) << c.name;
        EXPECT_EQ(server.completed, 0) << c.name;
    }
}

TEST(BreachChecker, TimeLimitAndCloseEndTheLookupWithMinusOne) {
    // Both halves of the test share this server, so its list of paths grows across them: one
    // request in the first half, a second one after it.
    RangeStandIn server([](const QString&) { return RangeAnswer{.body = answerWith(kSuffix, 1), .hold = true}; });
    {
        // The stand-in holds the answer for ever: only the 150 ms limit ends the lookup.
        ManualTimers timers;
        // The checker measures its limit with the manual timers, so 150 ms pass only through
        // advance(). `timers` is declared before the checker and so is destroyed after it.
        BreachChecker checker(settingsFor(server, 150), nullptr, timers);
        std::optional<qint64> result;
        auto run = [](QCoro::Task<qint64> task, std::optional<qint64>& out) -> QCoro::Task<> {
            out = co_await std::move(task);
        };
        auto task = run(checker.breachCount(QStringLiteral("password")), result);
        // The clock moves only after the request has arrived, so the limit ends a lookup that is
        // waiting for its answer.
        ASSERT_TRUE(waitUntil([&] { return server.paths.size() == 1; }));
        timers.advance(std::chrono::milliseconds(149));
        // Lets pending events run first, so a lookup that ended 1 ms too early would be seen by
        // the next check.
        drainEvents();
        EXPECT_FALSE(result.has_value()) << "still within the limit";
        timers.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, -1);
    }
    // Closing (and deleting) the checker while a lookup waits: the lookup ends with -1 and
    // later lookups fail at once.
    auto checker = std::make_unique<BreachChecker>(settingsFor(server));
    std::optional<qint64> result;
    auto run = [](QCoro::Task<qint64> task, std::optional<qint64>& out) -> QCoro::Task<> {
        out = co_await std::move(task);
    };
    auto task = run(checker->breachCount(QStringLiteral("password")), result);
    ASSERT_TRUE(waitUntil([&] { return server.paths.size() == 2; }));
    checker->close();
    EXPECT_FALSE(result.has_value()) << "resumes from the event loop, not inside close()";
    EXPECT_EQ(lookUp(*checker, QStringLiteral("password")), -1);
    checker.reset();
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, -1);
    // Still the two requests from before: the lookup after close() ended with -1 without reaching
    // the server.
    EXPECT_EQ(server.paths.size(), 2);
}
