#pragma once

#include "app/core/model/VaultData.h"

#include <QHash>
#include <QString>

namespace lockmere {

// The marker a conflict copy's title carries: the version of an entry that lost against a later
// change of the same entry on another device.
inline constexpr char kConflictTitleSuffix[] = " (Konflikt)";

struct VaultMergeResult {
    VaultData data;
    int conflicts = 0;  // entries changed on both sides, each kept once more as a conflict copy
};

// Three-way merge of two copies of one vault. `base` holds the entries (id -> modifiedAt) of the
// copy both sides last held; null when that is not known, and then nothing counts as deleted.
//  - Entries are matched by id. An entry on one side only is an addition when the base lacks it
//    and is kept; when the base has it, the other side deleted it: the deletion holds unless
//    this side changed the entry since (an edit survives a deletion).
//  - An entry changed on one side only takes that side's version. Changed on both (or unknown
//    to the base and different): the later `modifiedAt` wins (the remote one on a tie) and the
//    other version is kept as a copy with a new id derived from the loser (so two devices that
//    merge the same conflict make the same copy) and " (Konflikt)" after its title.
//  - Categories and the generator history are united; the other settings are those of the
//    later copy (`remoteIsLater`).
// Local entries keep their order; remote additions follow in remote order, each conflict copy
// right after the entry it lost against.
VaultMergeResult mergeVaultData(const QHash<QString, qint64>* base, const VaultData& local, const VaultData& remote,
                                bool remoteIsLater);

// Whether two entries hold the same content in every field.
bool sameEntryContent(const VaultEntry& a, const VaultEntry& b);

}  // namespace lockmere
