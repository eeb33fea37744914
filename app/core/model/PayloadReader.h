#pragma once

#include "app/core/model/VaultData.h"

#include <optional>
#include <string_view>

namespace lockmere {

// The payload text read straight into the model, without the JSON tree (opening a large vault
// waits for this right after the key derivation). It gives the model VaultData::fromJson builds
// from the tree, or nothing whenever the text is anything but well-formed JSON of the expected
// types without repeated keys: the caller then takes the tree path, which answers such texts
// (their errors included) as it always has.
std::optional<VaultData> readPayloadDirectly(std::string_view utf8);

}  // namespace lockmere
