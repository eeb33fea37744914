/*
 * Lets tests follow a crash report along its whole path: raise() hands an error to the reporter,
 * the reporter posts it to the local server, and a failed send arms a timer that fireLastTimer()
 * then runs. The preferences belong to the fixture and not to the reporter, so a second
 * startReporter() acts like the next program start. The callbacks from environment() refer to the
 * fixture's members, so a reporter must not outlive it.
 */
#pragma once

// A crash reporter wired to a loopback HTTPS stand-in whose certificate is pinned as the
// crash-report host's pin, in-memory preferences, a settable clock and a retry timer on a
// manual clock whose every start is recorded.

#include "app/integration/crash/CrashReporter.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"
#include "tools/cloud_standin/CloudStandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace lockmere::test {

// Manual timers that note the interval of every start, in order.
class RecordingTimers final : public Timers {
public:
    std::unique_ptr<Timer> create(std::function<void()> onTimeout, bool repeating = false) override {
        return std::make_unique<Recorded>(manual.create(std::move(onTimeout), repeating), starts);
    }

    ManualTimers manual;
    std::vector<std::chrono::milliseconds> starts;

private:
    class Recorded final : public Timer {
    public:
        Recorded(std::unique_ptr<Timer> inner, std::vector<std::chrono::milliseconds>& starts)
            : inner_(std::move(inner)), starts_(starts) {}
        void start(std::chrono::milliseconds interval) override {
            // Noted on every start, also when a running timer is started again, so the list is the
            // full history of delays asked for.
            starts_.push_back(interval);
            inner_->start(interval);
        }
        void stop() override { inner_->stop(); }
        bool isActive() const override { return inner_->isActive(); }
        std::chrono::milliseconds remaining() const override { return inner_->remaining(); }

    private:
        std::unique_ptr<Timer> inner_;
        // Refers to the list of the RecordingTimers that made this timer, which therefore has to
        // outlive it.
        std::vector<std::chrono::milliseconds>& starts_;
    };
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
        Environment::current().cloud = config;
        // Taken once, then it stands still until a test moves it, so the age of a report doesn't
        // depend on how long the test runs.
        clock = QDateTime::currentDateTime();
    }

    CrashReporterEnvironment environment() {
        CrashReporterEnvironment env;
        env.preferences = [this]() -> Preferences& { return prefs; };
        env.now = [this] { return clock; };
        env.timers = &timers;
        // The port is known only once the server has started, so SetUp has to run before this.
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
        // Waits for the send loop alone; a retry that is armed but not yet due doesn't hold it up.
        ASSERT_TRUE(waitUntil([&] { return !reporter.isFlushing(); }));
    }

    static void raise(CrashReporter& reporter, const std::string& message,
                      const QString& stack = QStringLiteral("#0 main (main.cpp:1:2)")) {
        reporter.report(std::make_exception_ptr(std::runtime_error(message)), stack);
        settle(reporter);
    }

    // Steps the clock by the armed retry's delay: not a moment before it, the retry runs.
    void fireLastTimer(CrashReporter& reporter) {
        ASSERT_FALSE(timers.starts.empty());
        // Exactly one retry may be armed. For a delay of 5 s the clock goes 4999 ms, where the
        // timer must still be waiting, and then 1 ms more.
        ASSERT_EQ(timers.manual.activeCount(), 1);
        timers.manual.advance(timers.starts.back() - std::chrono::milliseconds(1));
        ASSERT_EQ(timers.manual.activeCount(), 1);
        timers.manual.advance(std::chrono::milliseconds(1));
        settle(reporter);
    }

    // Gives JSON null when nothing is stored, which differs from a stored list that is empty.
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
    RecordingTimers timers;
};

}  // namespace lockmere::test
