#pragma once

// Value names and text forms of enumerations. An enumeration opts in by specialising
// `EnumNames` with its type name and its value names in declaration order (values must be
// 0, 1, 2, ...). Files and preferences store the value name ("locked"); logs and wrapped
// error texts use the text form ("VaultState.locked").

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace lockmere {

template <typename E>
struct EnumNames;  // static constexpr std::string_view type; static constexpr std::array<std::string_view, N> values;

template <typename E>
QString enumName(E value) {
    const auto index = static_cast<std::size_t>(value);
    const std::string_view name = index < EnumNames<E>::values.size() ? EnumNames<E>::values[index] : "?";
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

template <typename E>
QString enumText(E value) {
    const std::string_view type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.') + enumName(value);
}

template <typename E>
std::optional<E> enumFromName(std::string_view name) {
    const auto& values = EnumNames<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> enumFromName(QStringView name) {
    const auto& values = EnumNames<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (name == QLatin1String(values[i].data(), static_cast<qsizetype>(values[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> enumFromName(const QString& name) {
    return enumFromName<E>(QStringView(name));
}

// All values in declaration order.
template <typename E>
constexpr auto enumValues() {
    std::array<E, EnumNames<E>::values.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<E>(i);
    return out;
}

}  // namespace lockmere
