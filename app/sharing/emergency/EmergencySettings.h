#pragma once

#include "app/sharing/emergency/EncryptedPrivateKey.h"

#include <QString>

#include <optional>

namespace lockmere {

// The user's emergency settings as the backend keeps them.
struct EmergencySettings {
    std::optional<QString> publicKey;
    std::optional<EncryptedPrivateKey> encryptedPrivateKey;
    int waitHours = 48;
};

}  // namespace lockmere
