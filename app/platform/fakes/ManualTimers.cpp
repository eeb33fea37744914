/*
 * Runs timers against a hand-stepped clock kept in a state object that the source and each timer
 * it creates share. A step repeatedly picks the earliest due timer, moves the clock to its due
 * time, runs its callback and drains the Qt event queue, until nothing more is due by the target
 * time. Timers register themselves on construction and unregister on destruction, so the search
 * sees just live ones.
 */
#include "app/platform/fakes/ManualTimers.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>

namespace lockmere {

struct ManualTimers::State {
    std::chrono::milliseconds now{0};
    std::uint64_t nextOrder = 0;
    std::vector<Entry*> timers;
};

class ManualTimers::Entry final : public Timer {
public:
    Entry(std::shared_ptr<State> state, std::function<void()> onTimeout, bool repeating)
        : state_(std::move(state)), onTimeout_(std::move(onTimeout)), repeating_(repeating) {
        state_->timers.push_back(this);
    }
    ~Entry() override { std::erase(state_->timers, this); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    void start(std::chrono::milliseconds interval) override {
        interval_ = std::max(interval, std::chrono::milliseconds(0));
        dueAt_ = state_->now + interval_;
        // A restart takes a fresh number, so the timer goes behind others already started for the
        // same due time.
        order_ = state_->nextOrder++;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    std::chrono::milliseconds remaining() const override {
        return active_ ? std::max(dueAt_ - state_->now, std::chrono::milliseconds(0)) : std::chrono::milliseconds(0);
    }

    std::chrono::milliseconds dueAt() const { return dueAt_; }
    std::uint64_t order() const { return order_; }

    void fire() {
        state_->now = std::max(state_->now, dueAt_);
        // A repeating timer of interval 0 fires once per step, like a zero timer on the event loop.
        if (repeating_ && interval_.count() > 0) {
            // Counts from the old due time, not from the target of the step: a 10 ms timer started
            // at 0 and advanced by 35 fires at 10, 20 and 30 and is next due at 40. Rescheduling
            // comes before the callback, so a stop() made inside it holds.
            dueAt_ += interval_;
            order_ = state_->nextOrder++;
        } else {
            active_ = false;
        }
        // A copy: the callback may restart this timer.
        const std::function<void()> callback = onTimeout_;
        // Must stay the last statement: the callback may destroy this timer, and the local copy
        // then keeps the running function alive.
        callback();
    }

private:
    std::shared_ptr<State> state_;
    std::function<void()> onTimeout_;
    bool repeating_;
    bool active_ = false;
    std::chrono::milliseconds interval_{0};
    std::chrono::milliseconds dueAt_{0};
    std::uint64_t order_ = 0;
};

ManualTimers::ManualTimers() : state_(std::make_shared<State>()) {}

ManualTimers::~ManualTimers() {
    // Timers outliving their source keep the shared state; they just never fire again.
    for (Entry* timer : state_->timers)
        timer->stop();
}

std::unique_ptr<Timer> ManualTimers::create(std::function<void()> onTimeout, bool repeating) {
    return std::make_unique<Entry>(state_, std::move(onTimeout), repeating);
}

ManualTimers::Entry* ManualTimers::nextDue(std::chrono::milliseconds until) const {
    Entry* next = nullptr;
    for (Entry* timer : state_->timers) {
        if (!timer->isActive() || timer->dueAt() > until)
            continue;
        if (!next || timer->dueAt() < next->dueAt() ||
            (timer->dueAt() == next->dueAt() && timer->order() < next->order()))
            next = timer;
    }
    return next;
}

void ManualTimers::advance(std::chrono::milliseconds step) {
    const std::chrono::milliseconds until = state_->now + std::max(step, std::chrono::milliseconds(0));
    // A callback that restarts its own timer at zero would keep one step from ending.
    constexpr int kMaxFirings = 1'000'000;
    int firings = 0;
    // Searched afresh each round, since a callback or queued event may have started, stopped or
    // destroyed timers.
    while (Entry* timer = nextDue(until)) {
        if (++firings > kMaxFirings)
            qFatal("ManualTimers: timers keep firing without the clock moving");
        timer->fire();
        QCoreApplication::processEvents();
    }
    state_->now = until;
}

bool ManualTimers::advanceToNext() {
    const Entry* next = nextDue(std::chrono::milliseconds::max());
    if (!next)
        return false;
    // Other timers due at that same moment fire too, and a timer due right now fires with a step
    // of 0.
    advance(next->dueAt() - state_->now);
    return true;
}

std::chrono::milliseconds ManualTimers::now() const { return state_->now; }

int ManualTimers::activeCount() const {
    return static_cast<int>(std::ranges::count_if(state_->timers, [](const Entry* t) { return t->isActive(); }));
}

}  // namespace lockmere
