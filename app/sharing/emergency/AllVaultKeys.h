#pragma once

#include "app/core/vault/KeyDeriver.h"
#include "app/sharing/emergency/EmergencyApiClient.h"

#include <QString>

#include <qcorotask.h>

namespace lockmere {

class SharingVault;

namespace emergency {

// The vault key of every registered vault that `masterPassword` opens, in registry order:
// a shared vault through the member slot of the record's user, any other through its
// personal slot. A vault whose slot does not open (another password, a damaged slot) or that
// has no slot (the oldest form) is left out without a message; a vault file that cannot be
// read and a failed derivation end the operation with their error. Nothing when no vault is
// unlocked. Each vault runs its own derivation, one after the other. The caller owns the keys
// (they wipe themselves when the list goes).
//
// `vault` is read before the first wait only; `derive` stands in for the Argon2id derivation.
QCoro::Task<EmergencyApiClient::VaultKeys> deriveAllVaultKeys(const SharingVault& vault, QString masterPassword,
                                                              KeyDeriver derive = defaultKeyDeriver());

}  // namespace emergency
}  // namespace lockmere
