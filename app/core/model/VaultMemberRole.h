#pragma once

#include "app/core/model/EnumNames.h"

namespace lockmere {

// Role of a member of a shared vault; stored by value name, an unknown name reads as viewer.
enum class VaultMemberRole { owner, editor, viewer };

template <>
struct EnumNames<VaultMemberRole> {
    static constexpr std::string_view type = "VaultMemberRole";
    static constexpr std::array<std::string_view, 3> values{"owner", "editor", "viewer"};
};

}  // namespace lockmere
