#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace lockmere {

// One optional field of a copy-with update. It tells three cases apart:
//   not named              Patch<QString> notes;            -> keep the existing value
//   named as absent        .notes = std::nullopt            -> clear the value
//   named with a value     .notes = QStringLiteral("...")   -> set the value
// A std::optional<T> assigned to it counts as named: its value, or absent when it is empty.
template <typename T>
class Patch {
public:
    Patch() = default;
    Patch(std::nullopt_t) : named_(true) {}
    Patch(std::optional<T> value) : named_(true), value_(std::move(value)) {}
    template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, Patch<T>>) Patch(U&& value)
        : named_(true), value_(T(std::forward<U>(value))) {}

    bool named() const { return named_; }
    const std::optional<T>& value() const { return value_; }

    // The field's new value given its current one.
    std::optional<T> applyTo(const std::optional<T>& current) const { return named_ ? value_ : current; }

private:
    bool named_ = false;
    std::optional<T> value_;
};

}  // namespace lockmere
