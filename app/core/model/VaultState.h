/*
 * Defines the vault service's five states and their texts.
 */
#pragma once

#include "app/core/model/EnumNames.h"

namespace lockmere {

// State of the vault service.
enum class VaultState { uninitialized, loading, locked, unlocked, error };

template <>
struct EnumNames<VaultState> {
    static constexpr std::string_view type = "VaultState";
    // Same order as the enumerators: error is 4 and values[4] is "error".
    static constexpr std::array<std::string_view, 5> values{"uninitialized", "loading", "locked", "unlocked", "error"};
};

}  // namespace lockmere
