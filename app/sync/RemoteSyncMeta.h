#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace lockmere {

// The sync block of a remote vault copy as the provider reports it.
struct RemoteSyncMeta {
    qint64 lastModified = 0;  // ms since the epoch
    QString checksum;         // empty when the remote copy carries none
    QString deviceId;         // carried along; no decision reads it

    // From a metadata reply: `lastModified` as whole milliseconds or an ISO-8601 text (anything
    // else, or a text that does not parse, is 0); absent or null texts are empty. A reply that
    // is not an object, or texts of another type, are a format error.
    static RemoteSyncMeta fromReply(const nlohmann::ordered_json& reply);

    bool operator==(const RemoteSyncMeta&) const = default;
};

}  // namespace lockmere
