#pragma once

#include "app/platform/network/HttpReply.h"
#include "app/sync/RemoteSyncMeta.h"

#include <QString>
#include <QStringList>

namespace lockmere {

// Helpers the three drive backends share.

// "<vault id>.lockmere": the name of a vault's file on every drive.
QString driveVaultFileName(const QString& vaultId);

// The vault ids of a listing's file names: only names ending in ".lockmere", without it, in
// their order (the registry and anything else is left out).
QStringList vaultIdsOf(const QStringList& fileNames);

// The sync block of a downloaded vault file; a text that is no vault file gives
// `fallbackLastModified` (the drive's own modification time) with empty checksum and device.
RemoteSyncMeta remoteMetaOf(const QString& fileText, qint64 fallbackLastModified);

// "https://<backend host>/oauth/<provider>": the backend pages that hand a login back to the
// program as a link.
QString backendPageUrl(const QString& path);

// Dropbox's `error_summary` of an error reply, empty when it has none.
QString errorSummary(const HttpReply& reply);

}  // namespace lockmere
