#pragma once

#include "app/core/vault/VaultSession.h"

#include <QString>

#include <optional>

namespace lockmere {

// An open vault's payload ciphertext is megabytes with a large vault and is needed only when the
// file's text is handed on (sync, export, sharing). Once the file on disk is known to hold it,
// the session keeps it there instead of in memory, and reads it back for the text.

// Notes the fingerprint of the file at the session's path (none when there is no file there;
// std::runtime_error when it cannot be read) and drops the session's copy of the payload
// ciphertext when the file, in that version, holds exactly that payload and the password check
// never needs it (a key slot opens the vault, not the payload).
void noteFileHoldingPayload(VaultSession& session);

// The session's file as compact JSON text, as VaultFile::serialize gives it. A payload held on
// disk is read back from the file; nothing when the file no longer holds it (another program
// saved it: the next save takes that change in first) or cannot be read.
std::optional<QString> sessionFileText(const VaultSession& session);

}  // namespace lockmere
