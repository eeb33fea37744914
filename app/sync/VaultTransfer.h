#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/core/vault/ports/SyncVault.h"
#include "app/sync/SyncByComparison.h"
#include "app/sync/SyncResult.h"
#include "app/sync/SyncTarget.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class SyncAccount;
class SyncBackend;

// The one transfer every vault takes, whether its copy lies at the active provider or under
// its share key in the own cloud: the connection check, the comparison (`syncByComparison`)
// with the state kept from the last sync and the merge through the vault service's write queue,
// the state kept afterwards, and what the account shows of it (syncing, the failure, the time of
// the last sync). Callers hold the run queue.
class VaultTransfer : public QObject {
    Q_OBJECT
public:
    explicit VaultTransfer(SyncAccount& account, QObject* parent = nullptr);

    // The remote key of a copy under `shareKey` (the kept state names its remote).
    static QString shareRemoteKey(const QString& shareKey);
    static QString noProviderText();
    static QString needsOwnCloudText();

    bool isSyncing() const { return syncing_; }

    // One vault through the active provider.
    QCoro::Task<SyncResult> withProvider(VaultRef<SyncVault> vaults, QString fileText, SyncMeta localMeta,
                                         SyncTarget target);
    // One vault's copy under its share key while the own cloud is active; `vaultId` none: the
    // vault of the registry with that share key, if any.
    QCoro::Task<SyncResult> underShareKey(VaultRef<SyncVault> vaults, QString fileText, SyncMeta localMeta,
                                          QString sharedVaultId, std::optional<QString> vaultId = std::nullopt);

signals:
    void changed();

private:
    // Where one vault's copy lies and how it is compared: the connection the transfer needs,
    // the comparison on that copy, and the vault whose kept state and merge it uses (empty: no
    // local vault is known, the whole-file rule alone decides).
    struct Plan {
        std::shared_ptr<SyncBackend> connection;
        std::function<QCoro::Task<SyncResult>(SyncRequest)> compare;
        QString vaultId;
        QString remoteKey;
        bool sharedCopy = false;
    };
    QCoro::Task<SyncResult> run(VaultRef<SyncVault> vaults, QString fileText, SyncMeta localMeta, Plan plan);

    SyncAccount& account_;
    bool syncing_ = false;
};

}  // namespace lockmere
