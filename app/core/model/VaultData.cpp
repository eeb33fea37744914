#include "app/core/model/VaultData.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/model/JsonWipe.h"
#include "app/core/model/PayloadReader.h"
#include "app/core/model/VaultText.h"

#include <QtConcurrent>

#include <algorithm>
#include <exception>
#include <numeric>
#include <vector>

namespace lockmere {

namespace {

// Entries are read independently of each other: a large list is read in chunks on the thread
// pool (opening a large vault waits for this right after the key derivation). A failure is
// reported for the first bad entry, as a reading in order would.
QList<VaultEntry> entriesFromJson(const Json& list) {
    constexpr qsizetype kChunk = 1024;
    const auto count = static_cast<qsizetype>(list.size());
    QList<VaultEntry> entries;
    if (count < 2 * kChunk) {
        entries.reserve(count);
        for (const Json& e : list)
            entries.append(VaultEntry::fromJson(json::asObject(e, "entries")));
        return entries;
    }
    entries.resize(count);
    VaultEntry* out = entries.data();
    std::vector<qsizetype> chunks(static_cast<std::size_t>((count + kChunk - 1) / kChunk));
    std::iota(chunks.begin(), chunks.end(), qsizetype(0));
    std::vector<std::exception_ptr> failures(chunks.size());
    QtConcurrent::blockingMap(chunks, [&](qsizetype chunk) {
        try {
            const qsizetype end = std::min(count, (chunk + 1) * kChunk);
            for (qsizetype i = chunk * kChunk; i < end; ++i)
                out[i] = VaultEntry::fromJson(json::asObject(list[static_cast<std::size_t>(i)], "entries"));
        } catch (...) {
            failures[static_cast<std::size_t>(chunk)] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return entries;
}

}  // namespace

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
    if (const Json* list = json::optArray(j, "entries"))
        d.entries = entriesFromJson(*list);
    d.categories = json::optStringList(j, "categories");
    if (const Json* s = json::optObject(j, "settings"))
        d.settings = VaultSettings::fromJson(*s);
    return d;
}

QString VaultData::encode() const {
    const SecureBytes utf8 = encodePayloadUtf8(*this);
    return json::toQString(std::string_view(utf8.chars(), utf8.size()));
}

VaultData VaultData::decode(const QString& text) {
    const SecureBytes utf8 = utf8Bytes(text);
    return decode(std::string_view(utf8.chars(), utf8.size()));
}

VaultData VaultData::decode(std::string_view utf8) {
    if (std::optional<VaultData> direct = readPayloadDirectly(utf8))
        return std::move(*direct);
    // Everything else, errors included, through the tree. It holds every password of the
    // vault: its texts are wiped before it is freed.
    return fromJson(*json::WipedJson(json::parseObject(utf8)));
}

QStringList VaultData::allTags() const {
    QStringList tags;
    for (const auto& e : entries)
        tags.append(e.tags);
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    // The list is kept by the vault list: without the room every entry's tags took.
    tags.squeeze();
    return tags;
}

}  // namespace lockmere
