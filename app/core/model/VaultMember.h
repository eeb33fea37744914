#pragma once

#include "app/core/model/Json.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/VaultMemberRole.h"

#include <QString>

namespace lockmere {

// One member slot of a shared vault: the vault key wrapped under the member's own master key.
struct VaultMember {
    QString email;
    VaultMemberRole role = VaultMemberRole::viewer;
    QString wrappedVaultKey;
    QString wrappingIv;
    QString wrappingTag;
    KdfParams kdf;

    Json toJson() const;
    // The key slot and `kdf` are required; an unknown role reads as viewer.
    static VaultMember fromJson(const Json& json);

    bool operator==(const VaultMember&) const = default;
};

}  // namespace lockmere
