#pragma once

#include "app/core/model/Json.h"

#include <QString>

namespace lockmere {

// Argon2id parameters that turn a password into a 32-byte key. The integers are kept as read
// (64-bit) so that the key derivation can refuse out-of-range values from foreign files.
struct KdfParams {
    QString algorithm = QStringLiteral("argon2id");
    qint64 memory = 65536;  // KiB
    qint64 iterations = 3;
    qint64 parallelism = 4;
    QString salt;  // base64

    // The default parameters with a fresh 32-byte salt (every call a new one).
    static KdfParams defaults();

    Json toJson() const;
    static KdfParams fromJson(const Json& json);  // `salt` is required

    bool operator==(const KdfParams&) const = default;
};

}  // namespace lockmere
