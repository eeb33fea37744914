#pragma once

#include "app/core/model/Json.h"
#include "app/core/model/SyncMeta.h"

#include <QHash>
#include <QString>

namespace lockmere {

struct VaultData;
struct VaultFile;

// What one device knows of a vault's copy at its last successful sync: the payload checksum and
// each entry's id with its modification time. It holds no secret (no title, no password), so it
// can be kept beside the vault without encryption. A merge tells a deletion on one side from an
// addition on the other by it.
struct SyncBase {
    // Which remote copy the state belongs to (a provider's name, or the share key of a shared
    // vault): a state of another remote says nothing about this one.
    QString remote;
    QString checksum;
    // The copy's time (`SyncMeta::lastModified`): a copy of the same payload with another time
    // changed outside the payload (a key slot wrapped again). 0 when not known.
    qint64 modified = 0;
    QHash<QString, qint64> entries;  // id -> modifiedAt
    // The key slots' digests (`keySlotDigests`): a merge keeps a slot only one side wrapped
    // again. Empty when not known.
    QHash<QString, QString> keySlots;

    static SyncBase of(const VaultData& data, const SyncMeta& sync, const QString& remote = {});
    // The same with the digests of the file's key slots.
    static SyncBase of(const VaultData& data, const VaultFile& file, const QString& remote = {});

    Json toJson() const;
    // JsonShapeError for a value that does not fit.
    static SyncBase fromJson(const Json& json);

    bool operator==(const SyncBase&) const = default;
};

}  // namespace lockmere
