#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/time/Timers.h"
#include "tests/support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace lockmere {
namespace {

using namespace std::chrono_literals;

// Due timers fire in the order of their due time, equal times in the order they were started;
// the clock stands at each one's due time while it runs.
TEST(ManualTimersTest, FiresInDueOrderWithTheClockAtEachDueTime) {
    ManualTimers timers;
    QStringList fired;
    std::vector<std::unique_ptr<Timer>> owned;
    auto make = [&](const QString& name) {
        owned.push_back(
            timers.create([&, name] { fired << QStringLiteral("%1@%2").arg(name).arg(timers.now().count()); }));
        return owned.back().get();
    };
    Timer* late = make(QStringLiteral("late"));
    Timer* first = make(QStringLiteral("first"));
    Timer* second = make(QStringLiteral("second"));
    late->start(300ms);
    first->start(100ms);
    second->start(100ms);
    EXPECT_EQ(timers.activeCount(), 3);
    EXPECT_EQ(late->remaining(), 300ms);

    timers.advance(99ms);
    EXPECT_TRUE(fired.isEmpty());
    timers.advance(1ms);
    EXPECT_EQ(fired, (QStringList{"first@100", "second@100"}));
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(first->remaining(), 0ms);
    EXPECT_EQ(late->remaining(), 200ms);

    timers.advance(1h);
    EXPECT_EQ(fired, (QStringList{"first@100", "second@100", "late@300"}));
    EXPECT_EQ(timers.now(), 1h + 100ms);
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST(ManualTimersTest, RestartStopAndRepeat) {
    ManualTimers timers;
    int debounced = 0;
    int ticks = 0;
    std::unique_ptr<Timer> debounce = timers.create([&] { ++debounced; });
    std::unique_ptr<Timer> ticker = timers.create([&] { ++ticks; }, true);

    // A restart counts from the restart; a stopped timer never fires.
    debounce->start(100ms);
    timers.advance(60ms);
    debounce->start(100ms);
    timers.advance(60ms);
    EXPECT_EQ(debounced, 0);
    timers.advance(40ms);
    EXPECT_EQ(debounced, 1);
    debounce->start(100ms);
    debounce->stop();
    timers.advance(1h);
    EXPECT_EQ(debounced, 1);

    // A repeating timer fires once per interval, also across one long step, until stopped.
    ticker->start(1s);
    timers.advance(3500ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(ticker->remaining(), 500ms);
    ticker->stop();
    timers.advance(1h);
    EXPECT_EQ(ticks, 3);
}

// What a callback does to its own timer takes effect: a restart schedules it again within the
// same step, a stop ends a repeating one; and nothing runs after the timer is gone.
TEST(ManualTimersTest, CallbacksMayRestartOrStopTheirTimerAndGoneTimersStaySilent) {
    ManualTimers timers;
    QList<qint64> at;
    std::unique_ptr<Timer> chained;
    chained = timers.create([&] {
        at << timers.now().count();
        if (at.size() < 3)
            chained->start(50ms);
    });
    chained->start(50ms);
    timers.advance(1s);
    EXPECT_EQ(at, (QList<qint64>{50, 100, 150}));

    int ticks = 0;
    std::unique_ptr<Timer> ticker;
    ticker = timers.create(
        [&] {
            if (++ticks == 2)
                ticker->stop();
        },
        true);
    ticker->start(10ms);
    timers.advance(1s);
    EXPECT_EQ(ticks, 2);

    int fired = 0;
    std::unique_ptr<Timer> gone = timers.create([&] { ++fired; });
    gone->start(10ms);
    gone.reset();
    EXPECT_EQ(timers.activeCount(), 0);
    timers.advance(1s);
    EXPECT_EQ(fired, 0);
}

// A timer may outlive its source: it stays usable and never fires.
TEST(ManualTimersTest, ATimerOutlivingItsSourceNeverFires) {
    int fired = 0;
    std::unique_ptr<Timer> survivor;
    {
        ManualTimers timers;
        survivor = timers.create([&] { ++fired; });
        survivor->start(10ms);
    }
    EXPECT_FALSE(survivor->isActive());
    survivor->start(10ms);
    survivor->stop();
    EXPECT_EQ(fired, 0);
}

// The real timers run on the event loop: a zero interval fires once the loop runs, not within
// `start`; a stopped one not at all.
TEST(SystemTimersTest, FireFromTheEventLoop) {
    int fired = 0;
    std::unique_ptr<Timer> timer = Timers::system().create([&] { ++fired; });
    timer->start(0ms);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(fired, 0);
    ASSERT_TRUE(test::waitUntil([&] { return fired == 1; }));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->remaining(), 0ms);

    std::unique_ptr<Timer> stopped = Timers::system().create([&] { ++fired; });
    stopped->start(0ms);
    stopped->stop();
    test::drainEvents();
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace lockmere
