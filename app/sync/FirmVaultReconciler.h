#pragma once

#include "app/core/vault/ports/SyncVault.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

namespace lockmere {

class SyncAccount;

// Company vaults: the registry follows the own cloud's list of shared vaults. A company vault
// the server no longer lists is set aside with its file, one it lists newly is added.
class FirmVaultReconciler : public QObject {
    Q_OBJECT
public:
    explicit FirmVaultReconciler(SyncAccount& account, QObject* parent = nullptr);

    // One reconciliation while the own cloud is active and connected; the caller holds the run
    // queue. Failures are logged only.
    QCoro::Task<void> run(VaultRef<SyncVault> vaults);

signals:
    // A company vault the server no longer lists was set aside (a German text).
    void notice(const QString& vaultId, const QString& message);

private:
    SyncAccount& account_;
};

}  // namespace lockmere
