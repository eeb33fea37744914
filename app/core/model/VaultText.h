#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/JsonWriter.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultFile.h"

#include <QByteArray>

namespace lockmere {

// The texts of a vault written straight from the model, without the general JSON tree (whose
// object growth deep-copies the entry list): byte for byte what json::dump of toJson() writes,
// which a test pins. They are the save path of large vaults.

// One entry, as VaultEntry::toJson().
void writeEntryJson(JsonWriter& out, const VaultEntry& entry);
// The payload, as VaultData::toJson(), in a wiping buffer.
SecureBytes encodePayloadUtf8(const VaultData& data);
// The file envelope, as VaultFile::toJson(); it holds no plaintext.
QByteArray vaultFileUtf8(const VaultFile& file);

}  // namespace lockmere
