#pragma once

#include "app/core/model/VaultEntry.h"

#include <QString>

#include <optional>

namespace lockmere {

// The host of an entry's website: none without a website; "https://" is put in front unless the
// website starts with "http"; the website text itself when it cannot be read as an address.
std::optional<QString> entryDomain(const VaultEntry& entry);

}  // namespace lockmere
