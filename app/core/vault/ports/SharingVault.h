/*
 * Abstract port through which sharing code reads and changes the vault core without depending on
 * the class that implements it. The plain getters answer at once, and the ones that return an
 * optional can have no value to give. Registry changes, conversion and acceptance are tasks to be
 * awaited.
 */
#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/VaultRecord.h"
#include "app/core/vault/InvitationBackend.h"
#include "app/core/vault/SharingSlots.h"
#include "app/core/vault/VaultSession.h"
#include "app/core/vault/ports/VaultPort.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// What sharing (invitations, company vaults, emergency access) reads of the vault core and does
// to it.
class SharingVault : public VaultPort {
public:
    virtual bool isUnlockedWithData() const = 0;
    virtual const VaultFile* file() const = 0;
    virtual std::optional<KdfParams> kdf() const = 0;
    virtual std::optional<QString> currentVaultFileJson() const = 0;
    // Hands out a key object of the caller's own, so the caller decides how long that copy lives.
    virtual std::optional<SecureBytes> masterKeyCopy() const = 0;
    virtual const QString& deviceId() const = 0;
    virtual std::optional<VaultRecord> currentRecord() const = 0;
    virtual const QList<VaultRecord>& records() const = 0;
    virtual QCoro::Task<void> reloadRegistry() = 0;
    virtual QCoro::Task<void> updateVaultRecord(VaultRecord record) = 0;

    // See `VaultService` for each of these.
    virtual QCoro::Task<void> convertToSharedVault(QString memberKey, QString email) = 0;
    virtual CreatedInvitation createInvitation() = 0;
    // The backend comes in by reference and must therefore outlive the returned task.
    virtual QCoro::Task<AcceptedVault> acceptInvitation(InvitationAcceptance acceptance,
                                                        InvitationBackend& backend) = 0;
    virtual void addBackgroundSession(const QString& vaultId, VaultSession session) = 0;
};

}  // namespace lockmere
