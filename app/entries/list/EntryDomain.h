#pragma once

#include "app/core/model/VaultEntry.h"

#include <QString>

#include <optional>

namespace lockmere {

// The host of an entry's website ("https://" is put in front unless the text starts with
// "http"); the website text itself when it cannot be read as an address; none without a
// website. Never fails.
std::optional<QString> entryDomain(const VaultEntry& entry);

}  // namespace lockmere
