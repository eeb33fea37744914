#pragma once

#include "app/core/model/KdfParams.h"

#include <QString>

#include <optional>

namespace lockmere {

// An invitation as the owner's device makes it: the code (shown to the owner, never sent) and
// the vault key wrapped under the key derived from it.
struct CreatedInvitation {
    QString code;
    QString wrappedVaultKey;
    QString wrappingIv;
    QString wrappingTag;
};

// The member slot the last acceptance made: the vault key wrapped under the accepting member's
// own master key, and the parameters that key was derived with. Held in memory only, until the
// acceptance has sent it to the backend.
struct PendingMemberSlot {
    QString wrappedVaultKey;
    QString wrappingIv;
    QString wrappingTag;
    KdfParams kdf;
};

// What accepting an invitation needs: the invitation as the backend delivered it, the code the
// user entered and the user's master password.
struct InvitationAcceptance {
    QString code;
    QString ownerEmail;
    QString masterPassword;
    QString shareKey;
    std::optional<QString> userId;
    QString vaultName;
    QString wrappedVaultKey;
    QString wrappingIv;
    QString wrappingTag;
};

}  // namespace lockmere
