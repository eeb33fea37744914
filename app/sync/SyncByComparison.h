#pragma once

#include "app/core/model/SyncMeta.h"
#include "app/sync/SyncResult.h"
#include "app/sync/SyncTarget.h"

#include <QString>

#include <qcorotask.h>

namespace lockmere {

class SyncBackend;

// The outcome rules every backend's `sync` shares:
//  - no remote copy: upload (pushed local);
//  - the same copy on both sides: nothing to do (no change);
//  - the local copy as new as the remote one or newer: upload (conflict resolved);
//  - otherwise download (pulled remote; an error when the download finds nothing).
// "The same copy" is equal checksums and equal times. The checksum covers the payload only: a
// changed master password or a new key slot keeps it and changes the time, so such a file
// still reaches the other side. Two empty checksums count as the same copy (nothing to tell
// them apart by). Backend failures propagate.
QCoro::Task<SyncResult> syncByComparison(SyncBackend& backend, SyncTarget target, QString fileText, SyncMeta localMeta);

}  // namespace lockmere
