#include "app/core/model/SyncBase.h"

#include "app/core/model/VaultData.h"

namespace lockmere {

SyncBase SyncBase::of(const VaultData& data, const SyncMeta& sync, const QString& remote) {
    SyncBase base;
    base.remote = remote;
    base.checksum = sync.checksum;
    base.entries.reserve(data.entries.size());
    for (const VaultEntry& entry : data.entries)
        base.entries.insert(entry.id, entry.modifiedAt);
    return base;
}

Json SyncBase::toJson() const {
    Json list = Json::array();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        list.push_back(Json::array({json::toStd(it.key()), it.value()}));
    Json j = Json::object();
    j["remote"] = json::toStd(remote);
    j["checksum"] = json::toStd(checksum);
    j["entries"] = std::move(list);
    return j;
}

SyncBase SyncBase::fromJson(const Json& json) {
    SyncBase base;
    base.remote = json::optString(json, "remote").value_or(QString());
    base.checksum = json::requireString(json, "checksum");
    if (const Json* list = json::optArray(json, "entries")) {
        base.entries.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& pair : *list) {
            if (!pair.is_array() || pair.size() != 2)
                throw JsonShapeError("JSON-Wert \"entries\" ist kein Paar aus ID und Zeit.");
            base.entries.insert(json::asString(pair[0], "entries[][0]"), json::asInt(pair[1], "entries[][1]"));
        }
    }
    return base;
}

}  // namespace lockmere
