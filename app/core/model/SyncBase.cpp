/*
 * Captures the state of a vault at a sync and stores it as JSON for a later merge to compare with.
 * The state is built from the payload and its sync block, with slot digests added when the whole
 * file is at hand. Reading accepts a state without slots or time, but refuses values of the wrong
 * shape.
 */
#include "app/core/model/SyncBase.h"

#include "app/core/model/KeySlotMerge.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"

namespace lockmere {

SyncBase SyncBase::of(const VaultData& data, const SyncMeta& sync, const QString& remote) {
    SyncBase base;
    base.remote = remote;
    base.checksum = sync.checksum;
    base.modified = sync.lastModified;
    base.entries.reserve(data.entries.size());
    // Keyed by id: if an id occurs twice, the later entry's time stays.
    for (const VaultEntry& entry : data.entries)
        base.entries.insert(entry.id, entry.modifiedAt);
    return base;
}

SyncBase SyncBase::of(const VaultData& data, const VaultFile& file, const QString& remote) {
    SyncBase base = of(data, file.sync, remote);
    base.keySlots = keySlotDigests(file);
    return base;
}

// Each entry becomes a pair such as ["id1", 1000]. The pairs follow the hash's order, which is
// arbitrary, so equal states can give different text.
Json SyncBase::toJson() const {
    Json list = Json::array();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        list.push_back(Json::array({json::toStd(it.key()), it.value()}));
    Json j = Json::object();
    j["remote"] = json::toStd(remote);
    j["checksum"] = json::toStd(checksum);
    j["modified"] = modified;
    j["entries"] = std::move(list);
    // Left out when empty; reading then leaves the hash empty too, so the state compares equal
    // after a round trip.
    if (!keySlots.isEmpty()) {
        Json keys = Json::object();
        for (auto it = keySlots.cbegin(); it != keySlots.cend(); ++it)
            keys[json::toStd(it.key())] = json::toStd(it.value());
        j["slots"] = std::move(keys);
    }
    return j;
}

SyncBase SyncBase::fromJson(const Json& json) {
    SyncBase base;
    base.remote = json::optString(json, "remote").value_or(QString());
    // The checksum is the one required member; the others fall back to empty or 0.
    base.checksum = json::requireString(json, "checksum");
    if (const auto time = json.find("modified"); time != json.end() && !time->is_null())
        base.modified = json::asInt(*time, "modified");
    if (const Json* list = json::optArray(json, "entries")) {
        base.entries.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& pair : *list) {
            // Checked before indexing, so that pair[0] and pair[1] exist below.
            if (!pair.is_array() || pair.size() != 2)
                throw JsonShapeError("JSON-Wert \"entries\" ist kein Paar aus ID und Zeit.");
            base.entries.insert(json::asString(pair[0], "entries[][0]"), json::asInt(pair[1], "entries[][1]"));
        }
    }
    // The key "" is valid here: it names the personal slot.
    if (const auto keys = json.find("slots"); keys != json.end() && !keys->is_null()) {
        if (!keys->is_object())
            throw JsonShapeError("JSON-Wert \"slots\" ist kein Objekt.");
        for (auto it = keys->begin(); it != keys->end(); ++it)
            base.keySlots.insert(QString::fromStdString(it.key()), json::asString(*it, "slots[]"));
    }
    return base;
}

}  // namespace lockmere
