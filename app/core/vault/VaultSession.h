#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"

#include <QString>

#include <optional>

namespace lockmere {

// One vault unlocked besides the current one. It owns its key buffers: a session made from the
// current vault holds copies (`SecureBytes::clone`), never the current vault's buffers.
struct VaultSession {
    VaultData data;
    VaultFile file;
    SecureBytes masterKey;
    std::optional<SecureBytes> vaultKey;  // none for a legacy file
    std::optional<KdfParams> kdf;
    QString path;
};

}  // namespace lockmere
