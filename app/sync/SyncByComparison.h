#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/sync/RemoteSyncMeta.h"
#include "app/sync/SyncResult.h"
#include "app/sync/SyncTarget.h"

#include <QString>

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace lockmere {

class SyncBackend;

// A merged copy as the vault service wrote it.
struct MergedFile {
    QString fileText;
    int conflicts = 0;
};

// The local side of one comparison.
struct SyncRequest {
    QString fileText;
    SyncMeta localMeta;
    // The payload checksum of the copy this device last synced with this remote; none when that
    // is not known (then every difference counts as a change on both sides).
    std::optional<QString> baseChecksum;
    // Merges a downloaded copy into the local vault and returns the merged file as written, or
    // none when the downloaded copy is no copy of this vault (the local one then replaces it).
    // Without it (a vault that is not open) the whole-file rule alone decides.
    std::function<QCoro::Task<std::optional<MergedFile>>(QString remoteText)> merge;
    // The time of the copy last synced (0: not known): a copy with its payload but another time
    // changed outside the payload, for instance a key slot wrapped again.
    qint64 baseModified = 0;
};

// The three calls on one remote copy (a backend's vault, or a shared vault's copy).
struct SyncRemote {
    std::function<QCoro::Task<std::optional<RemoteSyncMeta>>()> fetchMeta;
    std::function<QCoro::Task<void>(QString)> upload;
    std::function<QCoro::Task<std::optional<QString>>()> download;
};

// The outcome rules every sync run shares, for the backends' vaults and the shared vaults alike:
//  - no remote copy: upload (pushed local);
//  - the same copy on both sides: nothing to do (no change);
//  - the payloads differ, a merge is given, and the whole-file rule below would lose a change
//    (both copies changed since this device's last sync of them, or only one did and that one
//    is the older by its time): download, merge, upload the merged file (merged);
//  - otherwise: the local copy as new as the remote one or newer is uploaded (conflict
//    resolved), else downloaded (pulled remote; an error when the download finds nothing).
// A copy changed since the last sync when its payload checksum differs from the kept one (or
// none is kept), or when its time differs from the kept time (a key slot wrapped again).
// "The same copy" is equal checksums and equal times. The checksum covers the payload only: a
// changed master password or a new key slot keeps it and changes the time, so such a file
// still reaches the other side. Two empty checksums count as the same copy (nothing to tell
// them apart by). Remote and merge failures propagate.
QCoro::Task<SyncResult> syncByComparison(SyncRemote remote, SyncRequest request);
QCoro::Task<SyncResult> syncByComparison(SyncBackend& backend, SyncTarget target, SyncRequest request);
QCoro::Task<SyncResult> syncByComparison(SyncBackend& backend, SyncTarget target, QString fileText, SyncMeta localMeta);

}  // namespace lockmere
