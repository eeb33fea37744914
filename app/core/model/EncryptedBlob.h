#pragma once

#include <QString>

namespace lockmere {

// Result of one AES-256-GCM encryption, each part base64 (standard alphabet, padded).
struct EncryptedBlob {
    QString ciphertext;
    QString iv;
    QString tag;

    bool operator==(const EncryptedBlob&) const = default;
};

}  // namespace lockmere
