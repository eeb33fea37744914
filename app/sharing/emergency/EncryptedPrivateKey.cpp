/*
 * Converts the sealed emergency key between struct and JSON; both directions spell out the same
 * member names, so a rename must be made in both.
 */
#include "app/sharing/emergency/EncryptedPrivateKey.h"

namespace lockmere {

Json EncryptedPrivateKey::toJson() const {
    Json j = Json::object();
    j["data"] = json::toStd(data);
    j["iv"] = json::toStd(iv);
    j["tag"] = json::toStd(tag);
    j["kdf"] = kdf.toJson();
    return j;
}

EncryptedPrivateKey EncryptedPrivateKey::fromJson(const Json& j) {
    if (!j.is_object())
        throw JsonShapeError("encryptedPrivateKey is not an object");
    EncryptedPrivateKey key;
    // A failed requirement throws before the return, so no caller receives a half-filled key.
    key.data = json::requireString(j, "data");
    key.iv = json::requireString(j, "iv");
    key.tag = json::requireString(j, "tag");
    key.kdf = KdfParams::fromJson(json::requireObject(j, "kdf"));
    return key;
}

}  // namespace lockmere
