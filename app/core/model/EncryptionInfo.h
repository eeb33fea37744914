#pragma once

#include "app/core/model/Json.h"

#include <QString>

namespace lockmere {

// The envelope's cipher block: how the payload is encrypted.
struct EncryptionInfo {
    QString algorithm = QStringLiteral("aes-256-gcm");
    QString iv;   // base64 of the 12-byte nonce
    QString tag;  // base64 of the 16-byte authentication tag

    Json toJson() const;
    static EncryptionInfo fromJson(const Json& json);  // `iv` and `tag` are required

    bool operator==(const EncryptionInfo&) const = default;
};

}  // namespace lockmere
