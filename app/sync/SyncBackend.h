#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/sync/RemoteSyncMeta.h"
#include "app/sync/SyncByComparison.h"
#include "app/sync/SyncProvider.h"
#include "app/sync/SyncResult.h"
#include "app/sync/SyncTarget.h"

#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// One sync target (own cloud, Dropbox, Google Drive, OneDrive). Vault files travel as their
// encrypted JSON text; nothing here decrypts. Every operation but the session ones fails with
// the backend's "not connected" exception unless `isConnected`.
class SyncBackend {
public:
    virtual ~SyncBackend() = default;
    virtual SyncProvider provider() const = 0;

    // A usable session: connected and holding an access token.
    virtual bool isConnected() const = 0;
    // Loads the stored tokens and checks them; fails with the backend's exception.
    virtual QCoro::Task<void> connect() = 0;
    // Ends the session where possible and forgets its tokens.
    virtual QCoro::Task<void> disconnect() = 0;

    // The remote copy of the vault; none when there is none.
    virtual QCoro::Task<std::optional<RemoteSyncMeta>> fetchRemoteMeta(SyncTarget target) = 0;
    virtual QCoro::Task<void> uploadVault(SyncTarget target, QString fileText) = 0;
    virtual QCoro::Task<std::optional<QString>> downloadVault(SyncTarget target) = 0;
    // The registry file `vaults.json`.
    virtual QCoro::Task<void> uploadRegistry(QString registryJson) = 0;
    virtual QCoro::Task<std::optional<QString>> downloadRegistry() = 0;
    // Ids of the vault files stored at the provider.
    virtual QCoro::Task<QStringList> listVaults() = 0;
    // Deletes the stored copy of the vault: true when one was deleted, false when there was none
    // or the provider offers no deletion (this base does nothing).
    virtual QCoro::Task<bool> deleteVault(SyncTarget target);

    // One comparison run (`syncByComparison`) after the connection check.
    virtual QCoro::Task<SyncResult> sync(SyncTarget target, SyncRequest request);
    // The same without a kept state or a merge: the whole-file rule alone.
    QCoro::Task<SyncResult> sync(SyncTarget target, QString fileText, SyncMeta localMeta);

protected:
    // Throws the backend's "not connected" exception unless connected.
    virtual void requireConnection() const = 0;
};

}  // namespace lockmere
