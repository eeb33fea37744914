/*
 * Lists the outcomes of a sync run and gives each its text name.
 */
#pragma once

#include "app/core/model/EnumNames.h"

namespace lockmere {

// The outcome of one sync run.
enum class SyncAction { error, accessRevoked, pulledRemote, noChange, pushedLocal, conflictResolved };

template <>
struct EnumNames<SyncAction> {
    static constexpr std::string_view type = "SyncAction";
    // Same order as the enumerators above; a new outcome needs its name at the same position and a
    // larger array size.
    static constexpr std::array<std::string_view, 6> values{"error",    "accessRevoked", "pulledRemote",
                                                            "noChange", "pushedLocal",   "conflictResolved"};
};

}  // namespace lockmere
