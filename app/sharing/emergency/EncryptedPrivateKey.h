#pragma once

#include "app/core/model/Json.h"
#include "app/core/model/KdfParams.h"

#include <QString>

namespace lockmere {

// The emergency private key as stored on the backend: AES-256-GCM under a key derived from
// the master password. All three byte parts are standard base64.
struct EncryptedPrivateKey {
    QString data;
    QString iv;
    QString tag;
    KdfParams kdf;

    // Members in the order "data", "iv", "tag", "kdf".
    Json toJson() const;
    // "data", "iv", "tag" texts and "kdf" an object are required (JsonShapeError otherwise).
    static EncryptedPrivateKey fromJson(const Json& json);
};

}  // namespace lockmere
