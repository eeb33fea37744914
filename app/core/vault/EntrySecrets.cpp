#include "app/core/vault/EntrySecrets.h"

#include "app/core/crypto/Wipe.h"

namespace lockmere {

namespace {

void wipeOptional(std::optional<QString>& text) noexcept {
    if (text)
        wipe(*text);
}

}  // namespace

void wipeEntrySecrets(VaultData& data) noexcept {
    for (VaultEntry& entry : data.entries) {
        wipeOptional(entry.password);
        wipeOptional(entry.notes);
        wipeOptional(entry.username);
        wipeOptional(entry.email);
        if (entry.otp)
            wipe(entry.otp->secret);
        for (CustomField& field : entry.customFields)
            wipe(field.value);
    }
}

}  // namespace lockmere
