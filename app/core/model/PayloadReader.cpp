#include "app/core/model/PayloadReader.h"

#include "app/core/model/FieldType.h"
#include "app/core/model/JsonCursor.h"
#include "app/core/model/JsonWipe.h"
#include "app/core/model/Uuid.h"
#include "app/core/time/Clock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <future>
#include <iterator>

namespace lockmere {

// Named rather than anonymous: the unity batches put other readers next to this one.
namespace payload_reading {

// A key met twice: the tree keeps the later value, which the tree path sorts out.
void markSeen(std::uint32_t& seen, int field) {
    const std::uint32_t bit = std::uint32_t(1) << field;
    if (seen & bit)
        throw JsonCursor::GiveUp{};
    seen |= bit;
}

std::optional<QString> optionalString(JsonCursor& in) {
    if (in.takeNull())
        return std::nullopt;
    return in.readString();
}

std::optional<qint64> optionalInt(JsonCursor& in) {
    if (in.takeNull())
        return std::nullopt;
    std::optional<qint64> value = in.readFittingInt();
    if (!value)
        throw JsonCursor::GiveUp{};
    return value;
}

// Any value: the integer when it is one that fits, else nothing (as json::intOrNone).
std::optional<qint64> lenientInt(JsonCursor& in) {
    const char c = in.peek();
    if (c == '-' || (c >= '0' && c <= '9'))
        return in.readFittingInt();
    in.skipValue();
    return std::nullopt;
}

QStringList stringList(JsonCursor& in) {
    QStringList out;
    if (in.takeNull())
        return out;
    in.beginArray();
    while (in.nextElement())
        out.append(in.readString());
    return out;
}

// A small nested record read through its tree (rare and small; its secrets wiped).
template <typename Record>
Record fromTree(JsonCursor& in) {
    if (in.peek() != '{')
        throw JsonCursor::GiveUp{};
    return Record::fromJson(*json::WipedJson(json::parse(in.containerText())));
}

CustomField customField(JsonCursor& in) {
    if (in.peek() != '{')
        throw JsonCursor::GiveUp{};
    std::optional<QString> label;
    std::optional<QString> value;
    std::optional<QString> typeName;
    std::optional<bool> hidden;
    std::uint32_t seen = 0;
    in.beginObject();
    std::string_view key;
    while (in.nextKey(key)) {
        if (key == "label") {
            markSeen(seen, 0);
            label = optionalString(in);
        } else if (key == "value") {
            markSeen(seen, 1);
            value = optionalString(in);
        } else if (key == "hidden") {
            markSeen(seen, 2);
            hidden = in.takeNull() ? std::nullopt : std::optional<bool>(in.readBool());
        } else if (key == "type") {
            markSeen(seen, 3);
            typeName = optionalString(in);
        } else {
            in.skipValue();
        }
    }
    CustomField f;
    f.label = label.value_or(QString());
    f.value = value.value_or(QString());
    f.type = typeName ? enumFromName<FieldType>(*typeName).value_or(FieldType::text) : FieldType::text;
    f.hidden = hidden.value_or(hiddenByDefault(f.type));
    return f;
}

// The members of an entry in the order the program writes them: the search for a key starts
// after the last one found, so a file of this program finds each at the first try.
enum EntryKey {
    kId,
    kTitle,
    kUsername,
    kPassword,
    kEmail,
    kWebsite,
    kOtp,
    kNotes,
    kIconUrl,
    kIconBase64,
    kCustomFields,
    kCategory,
    kTags,
    kFavorite,
    kCreatedAt,
    kModifiedAt,
    kPasswordChangedAt,
    kEntryKeyCount,
};
constexpr std::array<std::string_view, kEntryKeyCount> kEntryKeys{
    "id",        "title",      "username",         "password",     "email",    "website", "otp",
    "notes",     "iconUrl",    "iconBase64",       "customFields", "category", "tags",    "favorite",
    "createdAt", "modifiedAt", "passwordChangedAt"};

int entryKeyIndex(std::string_view key, int after) {
    for (int step = 1; step <= kEntryKeyCount; ++step) {
        const int i = (after + step) % kEntryKeyCount;
        if (kEntryKeys[static_cast<std::size_t>(i)] == key)
            return i;
    }
    return -1;
}

VaultEntry entry(JsonCursor& in) {
    if (in.peek() != '{')
        throw JsonCursor::GiveUp{};
    VaultEntry e;
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<qint64> createdAt;
    std::optional<qint64> modifiedAt;
    std::uint32_t seen = 0;
    int last = -1;
    in.beginObject();
    std::string_view key;
    while (in.nextKey(key)) {
        const int field = entryKeyIndex(key, last);
        if (field < 0) {
            in.skipValue();
            continue;
        }
        last = field;
        markSeen(seen, field);
        switch (static_cast<EntryKey>(field)) {
            case kId:
                id = optionalString(in);
                break;
            case kTitle:
                title = optionalString(in);
                break;
            case kUsername:
                e.username = optionalString(in);
                break;
            case kPassword:
                e.password = optionalString(in);
                break;
            case kEmail:
                e.email = optionalString(in);
                break;
            case kWebsite:
                e.website = optionalString(in);
                break;
            case kOtp:
                if (!in.takeNull())
                    e.otp = fromTree<TotpConfig>(in);
                break;
            case kNotes:
                e.notes = optionalString(in);
                break;
            case kIconUrl:
                e.iconUrl = optionalString(in);
                break;
            case kIconBase64:
                e.iconBase64 = optionalString(in);
                break;
            case kCustomFields:
                if (!in.takeNull()) {
                    in.beginArray();
                    while (in.nextElement())
                        e.customFields.append(customField(in));
                }
                break;
            case kCategory:
                e.category = optionalString(in);
                break;
            case kTags:
                e.tags = stringList(in);
                break;
            case kFavorite:
                e.favorite = in.takeNull() ? false : in.readBool();
                break;
            case kCreatedAt:
                createdAt = optionalInt(in);
                break;
            case kModifiedAt:
                modifiedAt = optionalInt(in);
                break;
            case kPasswordChangedAt:
                e.passwordChangedAt = in.takeNull() ? std::nullopt : lenientInt(in);
                break;
            case kEntryKeyCount:
                break;
        }
    }
    e.id = id ? std::move(*id) : newUuidV4();
    e.title = title ? std::move(*title) : QStringLiteral("Unbenannt");
    if (!createdAt || !modifiedAt) {
        const qint64 now = Clock::nowMs();
        e.createdAt = createdAt.value_or(now);
        e.modifiedAt = modifiedAt.value_or(now);
    } else {
        e.createdAt = *createdAt;
        e.modifiedAt = *modifiedAt;
    }
    return e;
}

// A large payload's entries are read in two halves at once: a helper thread reads them from
// an entry boundary near the middle while this one reads the first half. The boundary is only
// guessed (the writer starts every entry with `{"id":`, but a text may hold those characters
// too); this thread's own reading tells whether it was one: its half must end exactly there.
// Otherwise the helper's work is dropped and the rest read here, as a smaller payload is.
constexpr std::size_t kSplitMinBytes = 256 * 1024;

struct EntryTail {
    QList<VaultEntry> entries;
    std::size_t end = 0;  // offset after the array's closing bracket
    bool read = false;
};

// Offset of the comma before an entry that seems to start near the middle of `utf8[from..]`.
std::optional<std::size_t> guessSplit(std::string_view utf8, std::size_t from) {
    const std::size_t at = utf8.find(R"(},{"id":)", from + (utf8.size() - from) / 2);
    if (at == std::string_view::npos)
        return std::nullopt;
    return at + 1;
}

qsizetype entryBound(std::string_view utf8) {
    // Every entry opens with "{": their count bounds the list, which then never moves its
    // entries to a larger block while growing (pages not written to stay unused). Capped for
    // texts full of braces: a list beyond the cap grows.
    const auto braces = static_cast<qsizetype>(std::count(utf8.begin(), utf8.end(), '{'));
    return std::min(braces, static_cast<qsizetype>(utf8.size() / 64) + 1);
}

// The entries from the comma at `split` to the end of the array, `depth` containers deep.
EntryTail readEntryTail(std::string_view utf8, std::size_t split, std::size_t depth) {
    EntryTail tail;
    try {
        JsonCursor in(utf8.substr(split));
        in.resumeArray(depth);
        tail.entries.reserve(entryBound(utf8.substr(split)));
        while (in.nextElement())
            tail.entries.append(entry(in));
        tail.end = split + in.offset();
        tail.read = true;
    } catch (const JsonCursor::GiveUp&) {
    } catch (const std::exception&) {
        // JSON errors and a failed allocation alike: this thread reads the rest and meets them.
    }
    return tail;
}

// Reads the entries array the cursor stands at (after its opening bracket) into `entries`.
void readEntries(JsonCursor& in, std::string_view utf8, QList<VaultEntry>& entries) {
    std::optional<std::size_t> split;
    std::future<EntryTail> tail;
    if (utf8.size() >= kSplitMinBytes && (split = guessSplit(utf8, in.offset())))
        tail = std::async(std::launch::async, readEntryTail, utf8, *split, std::size_t{2});
    while (in.nextElement()) {
        entries.append(entry(in));
        if (!split || in.offset() < *split)
            continue;
        EntryTail rest = tail.get();
        const bool atSplit = in.offset() == *split;
        split.reset();
        if (atSplit && rest.read) {
            entries.reserve(entries.size() + rest.entries.size());
            std::move(rest.entries.begin(), rest.entries.end(), std::back_inserter(entries));
            in.skipArrayTo(rest.end);
            return;
        }
    }
}

}  // namespace payload_reading

std::optional<VaultData> readPayloadDirectly(std::string_view utf8) {
    using namespace payload_reading;
    try {
        JsonCursor in(utf8);
        if (in.peek() != '{')
            return std::nullopt;
        VaultData d;
        d.entries.clear();
        d.categories.clear();  // absent reads as empty, not as the defaults
        std::uint32_t seen = 0;
        in.beginObject();
        std::string_view key;
        while (in.nextKey(key)) {
            if (key == "entries") {
                markSeen(seen, 0);
                if (!in.takeNull()) {
                    d.entries.reserve(entryBound(utf8));
                    in.beginArray();
                    readEntries(in, utf8, d.entries);
                }
            } else if (key == "categories") {
                markSeen(seen, 1);
                d.categories = stringList(in);
            } else if (key == "settings") {
                markSeen(seen, 2);
                if (!in.takeNull())
                    d.settings = fromTree<VaultSettings>(in);
            } else {
                in.skipValue();
            }
        }
        in.finish();
        return d;
    } catch (const JsonCursor::GiveUp&) {
    } catch (const JsonSyntaxError&) {
    } catch (const JsonShapeError&) {
    }
    return std::nullopt;
}

}  // namespace lockmere
