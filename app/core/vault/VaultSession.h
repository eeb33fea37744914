#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/SyncBase.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/FileFingerprint.h"

#include <QString>

#include <optional>

namespace lockmere {

// One unlocked vault: the current one, or one parked beside it. Switching moves the whole object
// between those places. It owns its key buffers; a session made for a new vault holds copies
// (`SecureBytes::clone`) of the current vault's keys, never its buffers.
struct VaultSession {
    VaultData data;
    VaultFile file;
    SecureBytes masterKey;
    std::optional<SecureBytes> vaultKey;  // none for a legacy file
    std::optional<KdfParams> kdf;
    QString path;
    // The file as this service last read or wrote it, and the entries it held: a save first
    // checks that the file is still that version, and merges what another program wrote.
    std::optional<FileFingerprint> onDisk;
    std::optional<SyncBase> diskState;
};

}  // namespace lockmere
