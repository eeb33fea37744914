#pragma once

#include "app/core/errors/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <utility>

namespace lockmere::test {

// Runs an operation that must fail with a LockmereException and returns its message; a run that
// does not fail is a test failure (and gives an empty text).
template <typename Task>
QString failureOf(Task&& task) {
    try {
        runTask(std::forward<Task>(task));
    } catch (const LockmereException& e) {
        return e.message();
    }
    ADD_FAILURE() << "operation did not fail";
    return {};
}

}  // namespace lockmere::test
