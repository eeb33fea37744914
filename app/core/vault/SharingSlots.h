#pragma once

#include "app/core/model/KdfParams.h"
#include "app/core/storage/VaultRecord.h"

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

// The member slot an acceptance makes: the vault key wrapped under the accepting member's own
// master key, and the parameters that key was derived with. It goes to the server and into the
// accepted vault's file within the one acceptance that made it.
struct MemberSlot {
    QString wrappedVaultKey;
    QString wrappingIv;
    QString wrappingTag;
    KdfParams kdf;
};

// What accepting an invitation needs: the invitation as the backend delivered it, the code the
// user entered and the user's master password, and the account that accepts (`userId` keys the
// member slot; none until the server names it).
struct InvitationAcceptance {
    QString code;
    QString ownerEmail;
    QString masterPassword;
    QString shareKey;
    std::optional<QString> userId;
    QString memberEmail;
    QString vaultName;
    QString wrappedVaultKey;
    QString wrappingIv;
    QString wrappingTag;
};

// The end of an acceptance the server confirmed: the new registry record and whether the shared
// vault's contents are stored. When they are not (`missing` says why), a file holding this
// member's slot and nothing else stands in for them, older than any copy on the server, so that
// the vault opens with the master password and its first sync brings the contents.
struct AcceptedVault {
    VaultRecord record;
    bool complete = false;
    QString missing;
};

}  // namespace lockmere
