/*
 * Checks a table of version pairs in both argument orders, so each row also shows that swapping
 * the versions flips the sign of the result.
 */
#include "app/integration/update/VersionCompare.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(CompareVersions, ComparesNumberByNumberIgnoringSuffixes) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing or unreadable numbers count as 0. "1+2.9" equals "1" because all after the plus is
    // dropped, dots included. 2.99999999999 does not fit in 32 bits, yet it stays below 3.0.
    const Case cases[] = {
        {"1.9", "1.10", -1},      {"1.10", "1.9", 1},        {"1.8", "1.8.0", 0},    {"1.8.6+58", "1.8.6", 0},
        {"1.8.6", "1.8.6+60", 0}, {"2.0-beta", "2.0", 0},    {"1.8.6", "1.8.7", -1}, {"1.8.6", "1.8", 1},
        {"1.x.3", "1.0.3", 0},    {"1.2-rc+5", "1.2", 0},    {"", "0", 0},           {"", "0.0.1", -1},
        {"10", "9.99.99", 1},     {"1.2.3", "1.2.3.0.0", 0}, {"1+2.9", "1", 0},      {"3.0", "2.99999999999", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected);
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected);
    }
}

}  // namespace
}  // namespace lockmere
