/*
 * Bounds the shape and size of a request in two steps. Parsing turns the text into a tree while
 * discarding values nested too deeply, and the structure check then walks that tree and returns
 * the first broken limit as a German message. Both count depth from 0 at the root, which lets the
 * parser keep just enough for the check to notice excess nesting.
 */
#include "app/integration/bridge/BridgeLimits.h"

#include <array>
#include <utility>

namespace lockmere::bridge_limits {

namespace {

// Texts under these keys have limits of their own, at any depth.
constexpr std::array<std::pair<std::string_view, qsizetype>, 6> kKeyLimits{{
    {"id", 128},
    {"action", 64},
    {"token", 256},
    {"domain", 255},
    {"entryId", 128},
    {"password", 256},
}};

std::optional<qsizetype> keyLimit(std::string_view key) {
    for (const auto& [name, limit] : kKeyLimits) {
        if (name == key)
            return limit;
    }
    return std::nullopt;
}

// Recursive and depth-first: a container's own size is tested before its children. The key is the
// name under which the value stands directly in an object, and is empty for the root and for array
// items.
std::optional<QString> check(const Json& value, int depth, std::optional<std::string_view> key) {
    if (depth > kMaxDepth)
        return QStringLiteral("Verschachtelung zu tief (max %1)").arg(kMaxDepth);
    if (value.is_string()) {
        const qsizetype length = utf16Length(value.get_ref<const std::string&>());
        if (key) {
            // The key's own limit comes before the general one: an "id" of 129 units is refused
            // although kMaxText would allow it.
            if (const auto limit = keyLimit(*key); limit && length > *limit)
                return QStringLiteral("Feld \"%1\" zu lang (max %2 Zeichen)").arg(json::toQString(*key)).arg(*limit);
        }
        if (length > kMaxText)
            return QStringLiteral("String zu lang (max %1 Zeichen)").arg(kMaxText);
        return std::nullopt;
    }
    if (value.is_array()) {
        if (qsizetype(value.size()) > kMaxListItems)
            return QStringLiteral("Array zu gross (max %1 Elemente)").arg(kMaxListItems);
        for (const Json& item : value) {
            // Items get no key, so texts in an array under "password" are held to kMaxText, not to
            // 256.
            if (auto reason = check(item, depth + 1, std::nullopt))
                return reason;
        }
        return std::nullopt;
    }
    if (value.is_object()) {
        if (qsizetype(value.size()) > kMaxObjectKeys)
            return QStringLiteral("Objekt hat zu viele Keys (max %1)").arg(kMaxObjectKeys);
        for (const auto& [name, item] : value.items()) {
            if (utf16Length(name) > kMaxKeyLength)
                return QStringLiteral("Key zu lang (max %1 Zeichen)").arg(kMaxKeyLength);
            if (auto reason = check(item, depth + 1, std::string_view(name)))
                return reason;
        }
    }
    return std::nullopt;
}

}  // namespace

qsizetype utf16Length(std::string_view utf8) {
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, so the two bytes C3 A4 count as 1 and the
        // four bytes F0 9F 98 80 as 2.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;  // a 4-byte sequence is a surrogate pair
    }
    return units;
}

std::optional<Json> parseRequestText(const QString& text) {
    // Depth kMaxDepth + 1 is kept so that the check reports it; nothing below it is built.
    const auto keep = [](int depth, Json::parse_event_t event, Json&) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
            case Json::parse_event_t::value:
            case Json::parse_event_t::key:
                return depth <= kMaxDepth + 1;
            // End events must be accepted: refusing one would discard the whole finished
            // container.
            default:
                return true;
        }
    };
    const QByteArray utf8 = text.toUtf8();
    Json parsed = Json::parse(utf8.constBegin(), utf8.constEnd(), keep, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error shows up as a discarded value.
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<QString> validateJsonStructure(const Json& request) { return check(request, 0, std::nullopt); }

}  // namespace lockmere::bridge_limits
