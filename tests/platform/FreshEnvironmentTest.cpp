#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/network/CloudConfig.h"
#include "tests/support/FreshEnvironment.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace lockmere {
namespace {

// A module's part that says when it goes.
struct Witness {
    static inline int alive = 0;
    int value = 0;
    Witness() { ++alive; }
    ~Witness() { --alive; }
};

// Set in the first test, checked in the next one of the same program.
bool overridesWereSet = false;

// The two tests below run in this order in one process (one process per suite): the first
// overrides, the second must not see it.
TEST(FreshEnvironmentTest, ATestOverridesItsEnvironment) {
    Environment& environment = Environment::current();
    environment.preferences = std::make_shared<MemoryPreferences>();
    environment.clock = [] { return qint64(1'000); };
    CloudConfig cloud = CloudConfig::defaults();
    cloud.backendHost = QStringLiteral("127.0.0.1");
    environment.cloud = cloud;
    environment.part<Witness>().value = 7;
    EXPECT_EQ(&Platform::preferences(), environment.preferences.get());
    overridesWereSet = true;
    EXPECT_EQ(Witness::alive, 1);
}

TEST(FreshEnvironmentTest, TheNextTestStartsWithoutThem) {
    if (!overridesWereSet)
        GTEST_SKIP() << "runs after ATestOverridesItsEnvironment";
    EXPECT_EQ(Witness::alive, 0);  // the earlier test's environment is gone, parts and all
    const Environment& environment = Environment::current();
    EXPECT_EQ(environment.preferences, nullptr);
    EXPECT_FALSE(environment.clock);
    EXPECT_FALSE(environment.cloud.has_value());
    EXPECT_NE(CloudConfig::current().backendHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Environment::current().part<Witness>().value, 0);
}

TEST(FreshEnvironmentTest, PartsGoLatestFirst) {
    // A part made while another is being made is used by it: it must outlive it.
    static QStringList order;
    struct Inner {
        ~Inner() { order << QStringLiteral("inner"); }
    };
    struct Outer {
        Inner& inner = Environment::current().part<Inner>();
        ~Outer() { order << QStringLiteral("outer"); }
    };
    {
        auto environment = std::make_shared<Environment>();
        auto previous = Environment::install(environment);
        Environment::current().part<Outer>();
        Environment::install(previous);
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
}

TEST(FreshEnvironmentTest, ListenerReplacesTheEnvironmentAroundEachTest) {
    test::FreshEnvironment listener;
    Environment::current().part<Witness>().value = 3;
    listener.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
    EXPECT_EQ(Witness::alive, 0);
    EXPECT_EQ(Environment::current().part<Witness>().value, 0);
}

}  // namespace
}  // namespace lockmere
