/*
 * Converts one member slot to and from JSON, carrying the wrapped key as text without unwrapping
 * it.
 */
#include "app/core/model/VaultMember.h"

namespace lockmere {

Json VaultMember::toJson() const {
    Json j = Json::object();
    j["email"] = json::toStd(email);
    j["role"] = json::toStd(enumName(role));
    j["wrappedVaultKey"] = json::toStd(wrappedVaultKey);
    j["wrappingIv"] = json::toStd(wrappingIv);
    j["wrappingTag"] = json::toStd(wrappingTag);
    j["kdf"] = kdf.toJson();
    return j;
}

VaultMember VaultMember::fromJson(const Json& j) {
    VaultMember m;
    // A missing email is tolerated and reads as a null string.
    m.email = json::optString(j, "email").value_or(QString());
    const auto role = json::optString(j, "role");
    // A missing role and an unknown name both end as viewer, so an unrecognized role such as
    // "admin" grants no editing role.
    m.role = role ? enumFromName<VaultMemberRole>(*role).value_or(VaultMemberRole::viewer) : VaultMemberRole::viewer;
    m.wrappedVaultKey = json::requireString(j, "wrappedVaultKey");
    m.wrappingIv = json::requireString(j, "wrappingIv");
    m.wrappingTag = json::requireString(j, "wrappingTag");
    m.kdf = KdfParams::fromJson(json::requireObject(j, "kdf"));
    return m;
}

}  // namespace lockmere
