/*
 * Saves and restores one generated password with its details; reading stops with JsonShapeError at
 * the first key that is missing or null.
 */
#include "app/core/model/GeneratorHistoryItem.h"

namespace lockmere {

Json GeneratorHistoryItem::toJson() const {
    Json j = Json::object();
    j["password"] = json::toStd(password);
    j["generatedAt"] = generatedAt;
    j["length"] = length;
    j["charset"] = json::toStd(charset);
    return j;
}

GeneratorHistoryItem GeneratorHistoryItem::fromJson(const Json& j) {
    GeneratorHistoryItem item;
    item.password = json::requireString(j, "password");
    item.generatedAt = json::requireInt(j, "generatedAt");
    // Taken as stored, not recomputed from the password, so the two are not compared here.
    item.length = json::requireInt(j, "length");
    item.charset = json::requireString(j, "charset");
    return item;
}

}  // namespace lockmere
