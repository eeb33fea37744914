/*
 * Overwrites the secret texts of vault entries in place before the entries are let go; both list
 * overloads pass each entry to wipeOneEntry unless the list is shared.
 */
#include "app/core/vault/EntrySecrets.h"

#include "app/core/crypto/Wipe.h"

namespace lockmere {

namespace {

void wipeOptional(std::optional<QString>& text) noexcept {
    if (text)
        wipe(*text);
}

// User names and e-mail addresses are wiped as well.
void wipeOneEntry(VaultEntry& entry) noexcept {
    wipeOptional(entry.password);
    wipeOptional(entry.notes);
    wipeOptional(entry.username);
    wipeOptional(entry.email);
    if (entry.otp)
        wipe(entry.otp->secret);
    for (CustomField& field : entry.customFields)
        wipe(field.value);
}

}  // namespace

void wipeEntrySecrets(VaultData& data) noexcept { wipeEntrySecrets(data.entries); }

void wipeEntrySecrets(QList<VaultEntry>& entries) noexcept {
    // Must come before the loop, since iterating a non-const shared list detaches it.
    if (!entries.isDetached()) {
        entries.clear();
        return;
    }
    // The entries stay in the list; only the shared case empties it.
    for (VaultEntry& entry : entries)
        wipeOneEntry(entry);
}

void wipeEntrySecrets(QList<VaultEntryRef>& entries) noexcept {
    if (!entries.isDetached()) {
        entries.clear();
        return;
    }
    for (VaultEntryRef& ref : entries)
        wipeOneEntry(ref.entry);
}

}  // namespace lockmere
