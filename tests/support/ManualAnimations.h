#pragma once

// Animations on a clock the test steps: while a `ManualAnimations` lives, every Qt animation
// (fades, shakes, sheet slides) stands still until `advance` moves it on, frame by frame, so a
// test looks at an animation halfway or after its end without waiting for either.

#include <QAnimationDriver>
#include <QCoreApplication>

#include <algorithm>

#include <chrono>
#include <functional>

namespace lockmere::test {

class ManualAnimations final : public QAnimationDriver {
public:
    ManualAnimations() { install(); }
    ~ManualAnimations() override { uninstall(); }
    ManualAnimations(const ManualAnimations&) = delete;
    ManualAnimations& operator=(const ManualAnimations&) = delete;

    // Moves every running animation on by `step`, in frames of at most 16 ms, with the events
    // they cause (and animations started on the way) handled between frames.
    void advance(std::chrono::milliseconds step) {
        constexpr std::chrono::milliseconds kFrame{16};
        QCoreApplication::processEvents();  // animations start through a queued call
        while (step.count() > 0) {
            const auto frame = std::min(step, kFrame);
            elapsed_ += frame.count();
            step -= frame;
            advanceAnimation();
            QCoreApplication::processEvents();
        }
    }
    // Advances frame by frame until `done()` holds; false when it still does not after `limit`.
    bool advanceUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        constexpr std::chrono::milliseconds kFrame{16};
        for (std::chrono::milliseconds passed{0}; !done() && passed < limit; passed += kFrame)
            advance(kFrame);
        return done();
    }

    // Frames come from `advance` only.
    void advance() override {}
    qint64 elapsed() const override { return elapsed_; }

protected:
    void start() override {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
};

}  // namespace lockmere::test
