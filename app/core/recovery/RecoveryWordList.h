#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lockmere {

inline constexpr std::size_t kRecoveryWordCount = 2048;

// The word list of the recovery code, index 0 ("abandon") to 2047 ("zoo"), lower-case ASCII.
const std::array<std::string_view, kRecoveryWordCount>& recoveryWordList();

// Index of a word in the list, or nullopt when it is not one of the words.
std::optional<int> recoveryWordIndex(std::string_view word);

}  // namespace lockmere
