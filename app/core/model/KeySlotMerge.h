#pragma once

#include "app/core/model/VaultFile.h"

#include <QHash>
#include <QString>

namespace lockmere {

// The key slots of a vault file by whom they serve: "" for the personal slot, a member's user id
// for a member slot; each with a digest of its wrapping, which changes whenever the slot is
// wrapped again (a new master password). The digests hold no secret.
QHash<QString, QString> keySlotDigests(const VaultFile& file);

// The key slots of a merge of two copies. `later` is the copy whose envelope the merged file
// takes; from `earlier` it receives the member slots it lacks (a member who joined on the other
// side) and every slot that only `earlier` changed since the last sync (`base`, the digests kept
// then): a new master password set on the device whose copy is the older one is not undone. A
// slot both sides changed, or one without a kept digest, stays as `later` has it.
void mergeKeySlots(VaultFile& later, const VaultFile& earlier, const QHash<QString, QString>* base);

}  // namespace lockmere
