#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"
#include "app/core/vault/KeyDeriver.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// Who opens a file: the user in front of the unlock screen, or the background unlock of the
// other vaults. They differ only in their failure texts.
enum class OpenVariant { foreground, background };

// The decrypted result of opening one vault file; it owns its key buffers.
struct OpenedVault {
    VaultData data;
    SecureBytes masterKey;
    std::optional<SecureBytes> vaultKey;  // none for a legacy file
    std::optional<KdfParams> kdf;         // parameters of the slot that was opened
    // Member slot found by trying them all (no member id was known): the caller records it.
    std::optional<QString> discoveredMemberId;
    // The decrypted payload text, kept for the legacy conversion; the holder wipes it.
    QString payloadJson;
};

// Opens `file` with the master password: derives the key of the member slot (chosen by
// `memberUserId`, by being the only one, or by trying every slot in file order) or of the
// personal slot, unwraps the vault key and decrypts the payload. Derived buffers that do not
// open a slot are zero-filled.
QCoro::Task<OpenedVault> openFileWithPassword(KeyDeriver derive, VaultFile file, QString password,
                                              std::optional<QString> memberUserId, OpenVariant variant);

// The same with a stored master key, which opens the slots directly. `key` is copied.
OpenedVault openFileWithKey(const VaultFile& file, const SecureBytes& key, const std::optional<QString>& memberUserId);

}  // namespace lockmere
