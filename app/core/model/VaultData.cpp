#include "app/core/model/VaultData.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/model/VaultText.h"

#include <algorithm>

namespace lockmere {

QStringList VaultData::defaultCategories() {
    return {QStringLiteral("Login"),    QStringLiteral("Email"),    QStringLiteral("Banking"),
            QStringLiteral("Social"),   QStringLiteral("Shopping"), QStringLiteral("Development"),
            QStringLiteral("Sonstiges")};
}

VaultData VaultData::create(CreateArgs args) {
    VaultData d;
    if (args.entries)
        d.entries = std::move(*args.entries);
    if (args.categories)
        d.categories = std::move(*args.categories);
    if (args.settings)
        d.settings = std::move(*args.settings);
    return d;
}

Json VaultData::toJson() const {
    Json list = Json::array();
    for (const auto& e : entries)
        list.push_back(e.toJson());
    Json cats = Json::array();
    for (const auto& c : categories)
        cats.push_back(json::toStd(c));
    Json j = Json::object();
    j["entries"] = std::move(list);
    j["categories"] = std::move(cats);
    j["settings"] = settings.toJson();
    return j;
}

VaultData VaultData::fromJson(const Json& j) {
    VaultData d;
    d.entries.clear();
    if (const Json* list = json::optArray(j, "entries")) {
        d.entries.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& e : *list)
            d.entries.append(VaultEntry::fromJson(json::asObject(e, "entries")));
    }
    d.categories = json::optStringList(j, "categories");
    if (const Json* s = json::optObject(j, "settings"))
        d.settings = VaultSettings::fromJson(*s);
    return d;
}

QString VaultData::encode() const {
    const SecureBytes utf8 = encodePayloadUtf8(*this);
    return json::toQString(std::string_view(utf8.chars(), utf8.size()));
}

VaultData VaultData::decode(const QString& text) { return fromJson(json::parseObject(text)); }

VaultData VaultData::decode(std::string_view utf8) { return fromJson(json::parseObject(utf8)); }

QStringList VaultData::allTags() const {
    QStringList tags;
    for (const auto& e : entries)
        tags.append(e.tags);
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

}  // namespace lockmere
