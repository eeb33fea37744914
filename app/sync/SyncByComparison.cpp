#include "app/sync/SyncByComparison.h"

#include "app/sync/SyncBackend.h"

namespace lockmere {

QCoro::Task<SyncResult> syncByComparison(SyncBackend& backend, SyncTarget target, QString fileText,
                                         SyncMeta localMeta) {
    const std::optional<RemoteSyncMeta> remote = co_await backend.fetchRemoteMeta(target);
    if (!remote) {
        co_await backend.uploadVault(target, fileText);
        co_return SyncResult::pushedLocal();
    }
    const bool sameChecksum = localMeta.checksum == remote->checksum;
    if (sameChecksum && (localMeta.checksum.isEmpty() || localMeta.lastModified == remote->lastModified))
        co_return SyncResult::noChange();
    if (localMeta.lastModified >= remote->lastModified) {
        co_await backend.uploadVault(target, fileText);
        co_return SyncResult::conflictResolved(std::move(fileText));
    }
    std::optional<QString> downloaded = co_await backend.downloadVault(target);
    if (!downloaded)
        co_return SyncResult::error(QStringLiteral("Remote-Daten konnten nicht heruntergeladen werden."));
    co_return SyncResult::pulledRemote(std::move(*downloaded));
}

}  // namespace lockmere
