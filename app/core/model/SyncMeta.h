#pragma once

#include "app/core/model/Json.h"

#include <QString>

namespace lockmere {

// The envelope's sync block.
struct SyncMeta {
    qint64 lastModified = 0;  // ms since the epoch of the last save
    QString deviceId;         // UUID v4 of the writing vault service instance
    QString checksum;         // base64 SHA-256 of the payload JSON text before encryption

    Json toJson() const;
    // `lastModified` may also be an ISO-8601 text; anything unreadable is 0.
    static SyncMeta fromJson(const Json& json);

    bool operator==(const SyncMeta&) const = default;
};

}  // namespace lockmere
