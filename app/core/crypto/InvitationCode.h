#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/crypto/SecureRandom.h"

#include <QString>

namespace lockmere {

// One-time invitation codes of shared vaults. A code is 16 symbols of a 32-symbol alphabet
// without the look-alikes I, O, 0 and 1, written as four groups of four joined by "-" (80 random
// bits). The invitee's copy of the vault key is wrapped under a key derived from the code; the
// backend only ever sees the code's hash.

inline constexpr char kInvitationAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr int kInvitationCodeSymbols = 16;

// XXXX-XXXX-XXXX-XXXX, each symbol one uniform draw below 32.
QString generateInvitationCode(RandomSource& random = secureRandom());

// Every "-" removed, then upper-cased; nothing else is removed or mapped.
QString normalizeInvitationCode(const QString& code);

// HKDF-SHA-256 of the normalised code under the program's fixed salt and the info
// "vault-key-wrapping": the 32-byte key that wraps the invitee's copy of the vault key.
SecureBytes deriveInvitationKey(const QString& code);

// Base64 SHA-256 of the normalised code (44 characters): what the backend stores.
QString codeHash(const QString& code);

}  // namespace lockmere
