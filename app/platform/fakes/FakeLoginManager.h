#pragma once

#include "app/platform/power/LoginManager.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace lockmere {

// Login manager for tests: counts the delay locks it granted and those still held.
class FakeLoginManager final : public LoginManager {
    Q_OBJECT
public:
    bool isAvailable() const override { return available; }

    QCoro::Task<std::unique_ptr<SleepInhibitor>> inhibitSleepDelay(QString who, QString why) override {
        lastWho = who;
        lastWhy = why;
        if (failInhibit)
            throw std::runtime_error("inhibit refused");
        if (beforeGrant)
            co_await beforeGrant();
        ++granted;
        co_return std::make_unique<Lock>(held);
    }

    void announceSleep(bool start) { emit prepareForSleep(start); }

    bool available = true;
    bool failInhibit = false;
    // Awaited before a lock is granted; none: granted at once.
    std::function<QCoro::Task<void>()> beforeGrant;
    int granted = 0;
    std::shared_ptr<int> held = std::make_shared<int>(0);
    QString lastWho;
    QString lastWhy;

private:
    class Lock final : public SleepInhibitor {
    public:
        explicit Lock(std::shared_ptr<int> held) : held_(std::move(held)) { ++*held_; }
        ~Lock() override { --*held_; }

    private:
        std::shared_ptr<int> held_;
    };
};

}  // namespace lockmere
