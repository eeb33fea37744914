#pragma once

#include "app/core/errors/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <type_traits>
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

// What no failure reads as in `messageOf`: compared like a message, so a check on the text
// fails with both texts shown.
inline QString noFailureText() { return QStringLiteral("(no failure)"); }

// The message of the `E` that `action` (a callable or a coroutine task) fails with, or
// `noFailureText()` when it does not fail; any other exception goes on to the test.
template <typename E, typename Action>
QString messageOf(Action&& action) {
    try {
        if constexpr (std::is_invocable_v<Action&>)
            action();
        else
            runTask(std::forward<Action>(action));
    } catch (const E& e) {
        return e.message();
    }
    return noFailureText();
}

}  // namespace lockmere::test
