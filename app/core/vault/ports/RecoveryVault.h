#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/VaultFile.h"
#include "app/core/vault/ports/VaultPort.h"

#include <QString>

#include <qcorotask.h>

namespace lockmere {

// What the recovery slots need of the vault core: the open vault's file, the password check and
// key derivation, the held copies of a file written beside the service, and locking.
class RecoveryVault : public VaultPort {
public:
    virtual bool isUnlockedWithData() const = 0;
    // The current vault's file while it is open, else null.
    virtual const VaultFile* file() const = 0;
    // Fails with `wrongText` unless `password` opens the current vault's own slot.
    virtual QCoro::Task<void> checkMasterPassword(QString password, QString wrongText) = 0;
    virtual QCoro::Task<SecureBytes> deriveKey(QString password, KdfParams kdf) = 0;
    // The KDF parameters of a new key slot.
    virtual KdfParams newKdfParams() const = 0;
    // After `filePath` was written: the held copies of that file take the recovery block of
    // `written` over, so that no later save writes an older block back.
    virtual void takeOverRecoveryBlock(const QString& filePath, const VaultFile& written) = 0;
    // Drops the recovery block of the open current vault's held file.
    virtual void clearCurrentRecoveryBlock() = 0;
    virtual void lockAll() = 0;
};

}  // namespace lockmere
