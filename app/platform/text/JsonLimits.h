#pragma once

// Limits of every JSON parse: the parsed values are copied, compared and written back
// recursively, and objects look keys up one by one, so text from files, peers and servers
// must neither nest deeply nor hold huge objects.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lockmere::json {

inline constexpr int kMaxDepth = 32;
inline constexpr std::size_t kMaxObjectKeys = 10000;

// The message of the first limit `utf8` breaks (arrays and objects nested deeper than
// kMaxDepth, an object with more than kMaxObjectKeys keys), or nothing. Only the structure is
// looked at, in one pass; the text need not be valid JSON.
std::optional<std::string> jsonLimitViolation(std::string_view utf8);

}  // namespace lockmere::json
