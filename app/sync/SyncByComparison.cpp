/*
 * Decides for one vault whether to upload, download, merge or do nothing. The core works on three
 * callbacks, and the backend overloads only wrap a backend into them. It fetches the remote
 * metadata first and transfers file text only when the two sides differ.
 */
#include "app/sync/SyncByComparison.h"

#include "app/sync/SyncBackend.h"

namespace lockmere {

namespace {

// Unknown counts as changed: without a base, or with an empty checksum, the answer is true, which
// leans towards a merge over losing an edit.
bool changedSinceBase(const QString& checksum, qint64 modified, const SyncRequest& request) {
    const std::optional<QString>& base = request.baseChecksum;
    return !base || checksum.isEmpty() || checksum != *base ||
           (request.baseModified != 0 && modified != request.baseModified);
}

}  // namespace

QCoro::Task<SyncResult> syncByComparison(SyncRemote remote, SyncRequest request) {
    const std::optional<RemoteSyncMeta> remoteMeta = co_await remote.fetchMeta();
    // Refers into request, which the coroutine's frame owns, so it stays valid across the waits
    // below.
    const SyncMeta& local = request.localMeta;
    if (!remoteMeta) {
        co_await remote.upload(request.fileText);
        co_return SyncResult::pushedLocal();
    }
    const bool sameChecksum = local.checksum == remoteMeta->checksum;
    // Equal checksums with different times go on, but never to a merge: the newer file replaces
    // the older one whole.
    if (sameChecksum && (local.checksum.isEmpty() || local.lastModified == remoteMeta->lastModified))
        co_return SyncResult::noChange();
    // Example with base checksum a at time 100 and an unchanged remote copy. A local copy b at
    // time 200 is changed and newer, so it is simply uploaded. With a slow clock it carries time
    // 90: changed but older, so the whole-file rule would overwrite it, and the copies are merged
    // instead.
    const bool localChanged = changedSinceBase(local.checksum, local.lastModified, request);
    const bool remoteChanged = changedSinceBase(remoteMeta->checksum, remoteMeta->lastModified, request);
    const bool localIsNewer = local.lastModified >= remoteMeta->lastModified;
    // The whole-file rule keeps every change only when one copy changed and that copy is also the
    // newer one; otherwise (both changed, or the changed copy is the older by its clock) merge.
    const bool wholeFileKeepsAll = localChanged != remoteChanged && localChanged == localIsNewer;
    // A remote entry without a checksum holds no copy to merge (a shared vault registered before
    // its first upload): the whole-file rule uploads over it.
    if (request.merge && !sameChecksum && !remoteMeta->checksum.isEmpty() && !wholeFileKeepsAll) {
        std::optional<QString> downloaded = co_await remote.download();
        if (!downloaded)
            co_return SyncResult::error(QStringLiteral("Remote-Daten konnten nicht heruntergeladen werden."));
        std::optional<MergedFile> merged = co_await request.merge(std::move(*downloaded));
        if (!merged) {
            // Uploads a copy of the text, as the result below still needs it.
            co_await remote.upload(request.fileText);
            co_return SyncResult::conflictResolved(std::move(request.fileText));
        }
        co_await remote.upload(merged->fileText);
        co_return SyncResult::merged(std::move(merged->fileText), merged->conflicts);
    }
    // Equal times favour the local copy.
    if (localIsNewer) {
        co_await remote.upload(request.fileText);
        co_return SyncResult::conflictResolved(std::move(request.fileText));
    }
    std::optional<QString> downloaded = co_await remote.download();
    if (!downloaded)
        co_return SyncResult::error(QStringLiteral("Remote-Daten konnten nicht heruntergeladen werden."));
    co_return SyncResult::pulledRemote(std::move(*downloaded));
}

QCoro::Task<SyncResult> syncByComparison(SyncBackend& backend, SyncTarget target, SyncRequest request) {
    // Only the address is kept, so the caller must keep the backend alive until the task has
    // finished.
    SyncBackend* calls = &backend;
    SyncRemote remote{
        [calls, target]() { return calls->fetchRemoteMeta(target); },
        [calls, target](QString text) { return calls->uploadVault(target, std::move(text)); },
        [calls, target]() { return calls->downloadVault(target); },
    };
    SyncResult result = co_await syncByComparison(std::move(remote), std::move(request));
    co_return result;
}

QCoro::Task<SyncResult> syncByComparison(SyncBackend& backend, SyncTarget target, QString fileText,
                                         SyncMeta localMeta) {
    SyncRequest request{std::move(fileText), std::move(localMeta), std::nullopt, {}};
    SyncResult result = co_await syncByComparison(backend, std::move(target), std::move(request));
    co_return result;
}

}  // namespace lockmere
