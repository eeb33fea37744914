#pragma once

#include "app/core/vault/ports/RecoveryVault.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// The recovery slots of every vault on this device: giving each vault the master password opens
// a slot for a recovery code, clearing them, and resetting the master password with a code.
// A handle on the vault core: cheap to copy, and an operation in flight needs only the vault core
// (it ends quietly, or fails, once that is gone), never the handle that started it.
class VaultRecovery {
public:
    explicit VaultRecovery(RecoveryVault& vault) : vault_(vault) {}

    bool isRecoveryEnabled() const;
    // Gives every vault the password opens a recovery slot for `code` (a new code when none or
    // an invalid one is given); returns the code in force.
    QCoro::Task<QString> enableRecovery(QString password, std::optional<QString> code) const {
        return enable(vault_, std::move(password), std::move(code));
    }
    QCoro::Task<QString> regenerateRecoveryCode(QString password) const {
        return regenerate(vault_, std::move(password));
    }
    QCoro::Task<void> writeRecoverySlots(QString code, QString password) const {
        return writeSlots(vault_, std::move(code), std::move(password));
    }
    QCoro::Task<void> disableRecovery(QString password) const { return disable(vault_, std::move(password)); }
    // Re-wraps every vault whose recovery slot opens with `code` under `newPassword`, then locks
    // everything. Returns the number of vaults reset.
    QCoro::Task<int> resetPasswordWithRecoveryCode(QString code, QString newPassword) const {
        return resetPassword(vault_, std::move(code), std::move(newPassword));
    }

private:
    static QCoro::Task<QString> enable(VaultRef<RecoveryVault> vault, QString password, std::optional<QString> code);
    static QCoro::Task<QString> regenerate(VaultRef<RecoveryVault> vault, QString password);
    static QCoro::Task<void> writeSlots(VaultRef<RecoveryVault> vault, QString code, QString password);
    static QCoro::Task<void> disable(VaultRef<RecoveryVault> vault, QString password);
    static QCoro::Task<int> resetPassword(VaultRef<RecoveryVault> vault, QString code, QString newPassword);

    VaultRef<RecoveryVault> vault_;
};

}  // namespace lockmere
