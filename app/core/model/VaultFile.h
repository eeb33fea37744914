#pragma once

#include "app/core/model/EncryptedBlob.h"
#include "app/core/model/EncryptionInfo.h"
#include "app/core/model/Json.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/SyncMeta.h"
#include "app/core/model/VaultMembers.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

namespace lockmere {

// The encrypted envelope of one vault, the unit that is stored and synced.
//
// Forms it is written in:
//  - personal (version 1, or not shared): `kdf` and, when all three are present, the key slot
//    `wrappedVaultKey`/`wrappingIv`/`wrappingTag`; without a slot the payload is encrypted
//    directly with the master key (legacy form);
//  - shared (version >= 2 and shared): `shared` true and the per-member slots;
//  - either form may carry the recovery slot when it is complete and enabled.
struct VaultFile {
    qint64 version = 1;  // 1 = personal, 2 = shared
    std::optional<KdfParams> kdf;
    EncryptionInfo encryption;
    // Base64 of the payload ciphertext, as the file holds it: ASCII bytes, half the size of a
    // QString (megabytes with a large vault, kept while it is open).
    QByteArray data;
    SyncMeta sync;
    bool shared = false;
    std::optional<VaultMembers> members;
    std::optional<QString> wrappedVaultKey;
    std::optional<QString> wrappingIv;
    std::optional<QString> wrappingTag;
    std::optional<QString> recoveryWrappedVaultKey;
    std::optional<QString> recoveryIv;
    std::optional<QString> recoveryTag;
    std::optional<KdfParams> recoveryKdf;
    bool recoveryEnabled = false;

    // True when the file is written in the shared form.
    bool isSharedForm() const { return version >= 2 && shared; }
    // True when the personal key slot is complete.
    bool hasWrappedKey() const { return wrappedVaultKey && wrappingIv && wrappingTag; }
    // True when the recovery block is enabled and complete (and is therefore written).
    bool hasRecoverySlot() const {
        return recoveryEnabled && recoveryWrappedVaultKey && recoveryIv && recoveryTag && recoveryKdf;
    }
    // Fills the personal key slot, or the recovery slot, from a wrapped-key blob.
    void setWrappedKey(const EncryptedBlob& blob);
    void setRecoveryKey(const EncryptedBlob& blob, const KdfParams& kdf);

    Json toJson() const;
    QString serialize() const;  // compact JSON text of toJson()

    static VaultFile fromJson(const Json& json);
    // JsonSyntaxError for text that is not JSON; JsonShapeError for JSON that does not fit.
    static VaultFile parse(const QString& text);
    static VaultFile parse(std::string_view utf8);

    bool operator==(const VaultFile&) const = default;
};

}  // namespace lockmere
