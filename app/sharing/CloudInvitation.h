#pragma once

#include "app/core/vault/InvitationBackend.h"

#include <QString>

#include <memory>

namespace lockmere {

class SharingCloud;

// One incoming invitation as the own cloud accepts it: the new member slot goes to the backend
// with the invitation's id, share key and the hash of the typed code (never the code), and the
// shared vault's file is fetched by its share key.
class CloudInvitation final : public InvitationBackend {
public:
    CloudInvitation(std::shared_ptr<SharingCloud> cloud, QString codeHash, QString invitationId, QString shareKey);

    QCoro::Task<std::optional<QString>> acceptWithSlot(MemberSlot slot) override;
    QCoro::Task<std::optional<QString>> sharedVaultFile() override;

private:
    std::shared_ptr<SharingCloud> cloud_;
    QString codeHash_;
    QString invitationId_;
    QString shareKey_;
};

}  // namespace lockmere
