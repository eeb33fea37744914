/*
 * Reads and writes the sync block, with the time written as an integer even if it was read as ISO
 * text.
 */
#include "app/core/model/SyncMeta.h"

namespace lockmere {

Json SyncMeta::toJson() const {
    Json j = Json::object();
    j["lastModified"] = lastModified;
    j["deviceId"] = json::toStd(deviceId);
    j["checksum"] = json::toStd(checksum);
    return j;
}

SyncMeta SyncMeta::fromJson(const Json& j) {
    SyncMeta s;
    // Some writers stored the time as ISO text; any other type is unknown (0).
    if (const Json* v = json::find(j, "lastModified")) {
        // Text that does not parse gives 0 rather than an error, so an odd time alone does not
        // stop the block from being read.
        if (v->is_string())
            s.lastModified = json::parseIsoDateTimeMs(json::asString(*v, "lastModified")).value_or(0);
        else
            s.lastModified = json::intOrNone(j, "lastModified").value_or(0);
    }
    s.deviceId = json::optString(j, "deviceId").value_or(QString());
    s.checksum = json::optString(j, "checksum").value_or(QString());
    return s;
}

}  // namespace lockmere
