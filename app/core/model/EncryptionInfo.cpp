/*
 * Maps the cipher block to and from JSON, keeping `iv` and `tag` as base64 text that is neither
 * decoded nor measured here.
 */
#include "app/core/model/EncryptionInfo.h"

namespace lockmere {

Json EncryptionInfo::toJson() const {
    Json j = Json::object();
    j["algorithm"] = json::toStd(algorithm);
    j["iv"] = json::toStd(iv);
    j["tag"] = json::toStd(tag);
    return j;
}

EncryptionInfo EncryptionInfo::fromJson(const Json& j) {
    EncryptionInfo e;
    // Only the algorithm has a fallback.
    e.algorithm = json::optString(j, "algorithm").value_or(QStringLiteral("aes-256-gcm"));
    e.iv = json::requireString(j, "iv");
    e.tag = json::requireString(j, "tag");
    return e;
}

}  // namespace lockmere
