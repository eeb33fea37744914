#pragma once

#include "app/core/errors/ErrorTypeName.h"

#include <QString>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace lockmere::test {

// Rows of an area's failure-text table: what was done, how it failed, the text the screen shows.
template <typename Action>
struct FailureTextCase {
    Action action;
    std::exception_ptr failure;
    QString text;
};

template <typename E>
std::exception_ptr failureFrom(E error) {
    return std::make_exception_ptr(std::move(error));
}

namespace detail {
template <typename Action>
std::string rowName(const FailureTextCase<Action>& row) {
    return std::to_string(static_cast<int>(row.action)) + " " + errorTypeName(row.failure).toStdString();
}
}  // namespace detail

// Checks each row with `textOf(action, std::exception_ptr)`.
template <typename Action, typename TextOf>
void expectFailureTexts(const std::vector<FailureTextCase<Action>>& rows, TextOf textOf) {
    for (const auto& row : rows)
        EXPECT_EQ(textOf(row.action, row.failure), row.text) << detail::rowName(row);
}

// Checks each row with `textOf(action, const std::exception&)`, the form screens use where they
// catch the error themselves; rows failing with something else only have the other form.
template <typename Action, typename TextOf>
void expectCaughtFailureTexts(const std::vector<FailureTextCase<Action>>& rows, TextOf textOf) {
    for (const auto& row : rows) {
        try {
            std::rethrow_exception(row.failure);
        } catch (const std::exception& e) {
            EXPECT_EQ(textOf(row.action, e), row.text) << detail::rowName(row);
        } catch (...) {
        }
    }
}

}  // namespace lockmere::test
