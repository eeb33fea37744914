#pragma once

#include "app/platform/Environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace lockmere::test {

// Gives every test a fresh default environment and drops the test's own when it ends, so
// nothing a test sets on its environment (fakes, a clock, a stand-in's settings, a module's
// part) reaches the next test of the same program. The test's fixture is gone by then, so the
// environment may hold things the fixture made.
class FreshEnvironment : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { Environment::install(std::make_shared<Environment>()); }
    void OnTestEnd(const ::testing::TestInfo&) override { Environment::install(std::make_shared<Environment>()); }
};

}  // namespace lockmere::test
