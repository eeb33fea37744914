#pragma once

// Limits of every JSON parse (json::parse): the parsed values are copied, compared and written
// back recursively, and objects look keys up one by one, so text from files, peers and servers
// must neither nest deeply nor hold huge objects.

#include <cstddef>
#include <string_view>

namespace lockmere::json {

inline constexpr int kMaxDepth = 32;
inline constexpr std::size_t kMaxObjectKeys = 10000;

// Throws JsonSyntaxError (app/core/model/Json.h) when arrays and objects in `utf8` nest deeper
// than kMaxDepth or an object holds more than kMaxObjectKeys keys. Only the structure is looked
// at, in one pass; the text need not be valid JSON.
void checkLimits(std::string_view utf8);

}  // namespace lockmere::json
