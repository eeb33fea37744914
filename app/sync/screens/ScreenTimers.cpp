#include "app/sync/screens/ScreenTimers.h"

#include <QTimer>

namespace lockmere {

namespace {

// `fire` runs from a fresh turn of the event loop, not from inside the timer's signal: it often
// replaces (and so destroys) the very timer that fired.
class QtScreenTimer final : public ScreenTimer {
public:
    QtScreenTimer(std::chrono::milliseconds delay, std::function<void()> fire) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire), alive = alive_] {
            QTimer::singleShot(0, [fire, alive] {
                if (*alive)
                    fire();
            });
        });
        timer_.start(delay);
    }
    ~QtScreenTimer() override { *alive_ = false; }
    bool isActive() const override { return timer_.isActive(); }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer timer_;
};

class QtScreenTimers final : public ScreenTimers {
public:
    std::unique_ptr<ScreenTimer> start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        return std::make_unique<QtScreenTimer>(delay, std::move(fire));
    }
};

}  // namespace

std::shared_ptr<ScreenTimers> ScreenTimers::system() { return std::make_shared<QtScreenTimers>(); }

}  // namespace lockmere
