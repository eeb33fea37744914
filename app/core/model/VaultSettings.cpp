/*
 * Builds vault settings from optional arguments and converts them to and from a JSON tree. create
 * and fromJson both start from a default-constructed object and overwrite what they are given.
 * toJson leaves out an empty history and fromJson reads a missing one as empty, so an empty list
 * survives the round trip.
 */
#include "app/core/model/VaultSettings.h"

namespace lockmere {

VaultSettings VaultSettings::create(CreateArgs args) {
    VaultSettings s;
    // Tests whether a value was given, not whether it is nonzero: an explicit 0 replaces the
    // default 30.
    if (args.clipboardClearSeconds)
        s.clipboardClearSeconds = *args.clipboardClearSeconds;
    if (args.autoLockMinutes)
        s.autoLockMinutes = *args.autoLockMinutes;
    if (args.defaultGenerator)
        s.defaultGenerator = std::move(*args.defaultGenerator);
    if (args.generatorHistory)
        s.generatorHistory = std::move(*args.generatorHistory);
    return s;
}

Json VaultSettings::toJson() const {
    Json j = Json::object();
    j["clipboardClearSeconds"] = clipboardClearSeconds;
    j["autoLockMinutes"] = autoLockMinutes;
    j["defaultGenerator"] = defaultGenerator.toJson();
    if (!generatorHistory.isEmpty()) {
        Json list = Json::array();
        for (const auto& item : generatorHistory)
            list.push_back(item.toJson());
        j["generatorHistory"] = std::move(list);
    }
    return j;
}

VaultSettings VaultSettings::fromJson(const Json& j) {
    VaultSettings s;
    // The fallbacks 30 and 5 repeat the member initialisers in the header; change them together,
    // or loaded and newly created settings would differ.
    s.clipboardClearSeconds = json::optInt(j, "clipboardClearSeconds").value_or(30);
    s.autoLockMinutes = json::optInt(j, "autoLockMinutes").value_or(5);
    if (const Json* gen = json::optObject(j, "defaultGenerator"))
        s.defaultGenerator = GeneratorConfig::fromJson(*gen);
    if (const Json* list = json::optArray(j, "generatorHistory")) {
        s.generatorHistory.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& item : *list)
            s.generatorHistory.append(GeneratorHistoryItem::fromJson(json::asObject(item, "generatorHistory")));
    }
    return s;
}

}  // namespace lockmere
