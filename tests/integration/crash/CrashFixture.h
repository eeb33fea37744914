#pragma once

// A crash reporter wired to a loopback HTTPS stand-in whose certificate is pinned as the
// crash-report host's pin, in-memory preferences, a settable clock and retry timers that are
// recorded (and fired by hand) instead of waited for.

#include "app/integration/crash/CrashReporter.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "tests/support/TestSupport.h"
#include "tools/cloud_standin/CloudStandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace lockmere::test {

struct RecordedTimer {
    std::chrono::milliseconds delay;
    std::function<void()> fire;
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
};

class FakeRetryTimer final : public CrashRetryTimer {
public:
    explicit FakeRetryTimer(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
    ~FakeRetryTimer() override { *cancelled_ = true; }

private:
    std::shared_ptr<bool> cancelled_;
};

class CrashFixture : public ::testing::Test {
protected:
    static constexpr const char* kPath = "/api/crash-reports";

    void SetUp() override {
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        ASSERT_TRUE(server->start());
        config = CloudConfig::defaults();
        config.crashReportHost = QStringLiteral("127.0.0.1");
        config.pinSetA = {config.pinSetA.value(0), identity.pin()};
        CloudConfig::setCurrent(config);
        clock = QDateTime::currentDateTime();
    }

    void TearDown() override { CloudConfig::setCurrent(std::nullopt); }

    CrashReporterEnvironment environment() {
        CrashReporterEnvironment env;
        env.preferences = [this]() -> Preferences& { return prefs; };
        env.now = [this] { return clock; };
        env.startTimer = [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            timers.push_back(RecordedTimer{delay, std::move(fire)});
            return std::make_unique<FakeRetryTimer>(timers.back().cancelled);
        };
        env.port = server->port();
        env.version = QStringLiteral("1.8.6+58");
        return env;
    }

    // A reporter for one "process run"; `init` done and its first send loop finished.
    std::unique_ptr<CrashReporter> startReporter(CrashReporterEnvironment env) {
        auto reporter = std::make_unique<CrashReporter>(std::move(env));
        runTask(reporter->init());
        settle(*reporter);
        return reporter;
    }
    std::unique_ptr<CrashReporter> startReporter() { return startReporter(environment()); }

    static void settle(const CrashReporter& reporter) {
        drainEvents();
        ASSERT_TRUE(waitUntil([&] { return !reporter.isFlushing(); }));
    }

    static void raise(CrashReporter& reporter, const std::string& message,
                      const QString& stack = QStringLiteral("#0 main (main.cpp:1:2)")) {
        reporter.report(std::make_exception_ptr(std::runtime_error(message)), stack);
        settle(reporter);
    }

    void fireLastTimer(CrashReporter& reporter) {
        ASSERT_FALSE(timers.empty());
        ASSERT_FALSE(*timers.back().cancelled);
        timers.back().fire();
        settle(reporter);
    }

    nlohmann::ordered_json storedQueue() const {
        const auto it = prefs.values.find(QStringLiteral("crash_reporter.queue"));
        if (it == prefs.values.end())
            return nullptr;
        return nlohmann::ordered_json::parse(it->toString().toStdString());
    }

    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    CloudConfig config;
    MemoryPreferences prefs;
    QDateTime clock;
    std::vector<RecordedTimer> timers;
};

}  // namespace lockmere::test
