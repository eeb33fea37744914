#pragma once

#include "app/core/vault/SharingSlots.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// The server side of accepting one invitation. The vault core only knows this interface; the
// sharing side provides it over the own cloud (it knows the invitation, its code hash and the
// shared vault's key there).
class InvitationBackend {
public:
    virtual ~InvitationBackend() = default;

    // Registers `slot` as this account's member slot of the shared vault and returns the user id
    // the server names for the account, if it names one. Throws when the server refused or could
    // not be asked.
    virtual QCoro::Task<std::optional<QString>> acceptWithSlot(MemberSlot slot) = 0;
    // The shared vault's file as the server holds it; none when it holds none yet.
    virtual QCoro::Task<std::optional<QString>> sharedVaultFile() = 0;

protected:
    InvitationBackend() = default;
    InvitationBackend(const InvitationBackend&) = default;
    InvitationBackend& operator=(const InvitationBackend&) = default;
};

}  // namespace lockmere
