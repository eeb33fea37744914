#include "app/sharing/emergency/AllVaultKeys.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/ports/SharingVault.h"

#include <optional>

namespace lockmere::emergency {

namespace {

struct KeySlot {
    KdfParams kdf;
    QString wrapped;
    QString iv;
    QString tag;
};

// The slot of `record` that the master password may open, or none.
std::optional<KeySlot> slotOf(const VaultRecord& record, const VaultFile& file, const KdfParams& currentKdf) {
    if (file.isSharedForm() && file.members && record.userId) {
        const VaultMember* member = file.members->find(*record.userId);
        if (!member)
            return std::nullopt;
        return KeySlot{member->kdf, member->wrappedVaultKey, member->wrappingIv, member->wrappingTag};
    }
    if (!file.hasWrappedKey())
        return std::nullopt;  // contents under the master key itself: no vault key to share
    return KeySlot{file.kdf.value_or(currentKdf), *file.wrappedVaultKey, *file.wrappingIv, *file.wrappingTag};
}

}  // namespace

QCoro::Task<EmergencyApiClient::VaultKeys> deriveAllVaultKeys(const SharingVault& vault, QString masterPassword,
                                                              KeyDeriver derive) {
    EmergencyApiClient::VaultKeys keys;
    const std::optional<KdfParams> currentKdf = vault.kdf();
    if (!currentKdf)
        co_return keys;
    const QList<VaultRecord> records = co_await VaultRegistry::load();
    for (const VaultRecord& record : records) {
        const std::optional<VaultFile> file = readVaultFile(vaultFilePath(record.id));
        if (!file)
            continue;
        const std::optional<KeySlot> slot = slotOf(record, *file, *currentKdf);
        if (!slot)
            continue;
        SecureBytes kek = co_await derive(masterPassword, slot->kdf);  // wipes itself on every path
        try {
            SecureBytes key = unwrapKey(slot->wrapped, slot->iv, slot->tag, kek);
            if (key.size() == 32)
                keys.emplace_back(record.id, std::move(key));
        } catch (const std::exception&) {
            // Another password or a damaged slot: this vault has no share to hand out.
        }
        kek.zeroFill();
    }
    co_return keys;
}

}  // namespace lockmere::emergency
