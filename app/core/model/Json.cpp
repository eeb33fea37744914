/*
 * Turns JSON text into a tree and gives record readers typed access to it. Text passes the limit
 * check first, then a fast reader, and only when that declines it the library's parser, which
 * supplies the error text. The optional getters all go through `find`, which treats null as
 * missing, and the required getters add a failure on top of the optional ones. A wrong shape ends
 * in JsonShapeError, whose message names the key or the type found.
 */
#include "app/core/model/Json.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/model/JsonLimits.h"
#include "app/core/model/JsonReader.h"
#include "app/core/model/JsonTreeBuilder.h"
#include "app/platform/text/JsonLimits.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <limits>
#include <string>

namespace lockmere::json {

namespace {

// A string_view cannot be joined to a std::string with +, hence the copy for the error texts.
std::string keyText(std::string_view key) { return std::string(key); }

const char* typeLabel(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "Objekt";
        case Json::value_t::array:
            return "Liste";
        case Json::value_t::string:
            return "Text";
        case Json::value_t::boolean:
            return "Wahrheitswert";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "Ganzzahl";
        case Json::value_t::number_float:
            return "Zahl";
        default:
            return "unbekannt";
    }
}

[[noreturn]] void wrongType(std::string_view what, const char* expected, const Json& v) {
    throw JsonShapeError("JSON-Wert \"" + keyText(what) + "\" hat den falschen Typ (erwartet: " + expected +
                         ", gefunden: " + typeLabel(v) + ").");
}

[[noreturn]] void missing(std::string_view key) { throw JsonShapeError("JSON-Wert \"" + keyText(key) + "\" fehlt."); }

// Guards each lookup: without it, a list or a text passed as `object` could look like an object
// that lacks the key.
void requireObjectArg(const Json& object) {
    if (!object.is_object())
        throw JsonShapeError(std::string("JSON-Objekt erwartet, gefunden: ") + typeLabel(object) + ".");
}

// A JSON integer that fits into 64 signed bits.
std::optional<qint64> fittingInt(const Json& v) {
    // Unsigned comes first because the library's is_number_integer() is true for unsigned values
    // too. 9223372036854775807 still fits; 9223372036854775808 gives nullopt here, where a plain
    // conversion would turn it negative.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    // Only signed values get this far, and they fit as they are. A number with a fraction or
    // exponent, even 1.0, is held as floating and gives nullopt.
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    return std::nullopt;
}

}  // namespace

std::string toStd(const QString& text) { return text.toStdString(); }

QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Works on the raw text, so a violation is reported before any tree is built.
void checkLimits(std::string_view utf8) {
    if (std::optional<std::string> violation = jsonLimitViolation(utf8))
        throw JsonSyntaxError(*violation);
}

Json parse(std::string_view utf8) {
    checkLimits(utf8);
    {
        // The inner scope destroys a half-built tree before the second attempt starts with a fresh
        // builder.
        JsonTreeBuilder builder;
        if (readJson(utf8, builder))
            return builder.take();
    }
    // Malformed: the library's parser says what is wrong, in the words callers have always seen
    // (and should it accept the text after all, its tree is the answer).
    JsonTreeBuilder builder;
    // Only the library's parse_error is translated; an exception of another type passes through to
    // the caller unchanged.
    try {
        Json::sax_parse(utf8.begin(), utf8.end(), &builder);
    } catch (const Json::parse_error& e) {
        throw JsonSyntaxError(std::string("Ungültiges JSON: ") + e.what());
    }
    return builder.take();
}

Json parse(const QString& text) {
    // The text may be a decrypted payload: wipe the UTF-8 copy whatever happens.
    SecureBytes utf8 = utf8Bytes(text);
    return parse(std::string_view(utf8.chars(), utf8.size()));
}

Json parseObject(std::string_view utf8) {
    Json value = parse(utf8);
    requireObjectArg(value);
    return value;
}

Json parseObject(const QString& text) {
    Json value = parse(text);
    requireObjectArg(value);
    return value;
}

// -1 turns indentation off and `false` keeps non-ASCII characters unescaped. With the strict
// handler a string that is not valid UTF-8 throws the library's type_error instead of being
// written with replacement characters.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

QString dumpText(const Json& value) { return toQString(dump(value)); }

// The result points into `object`, so it is usable only while that tree lives and the member is
// not replaced or removed.
const Json* find(const Json& object, std::string_view key) {
    requireObjectArg(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Absence and a wrong type stay apart: {} and {"a":null} give nullopt for "a", while {"a":5}
// throws.
std::optional<QString> optString(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v)
        return std::nullopt;
    return asString(*v, key);
}

std::optional<qint64> optInt(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v)
        return std::nullopt;
    return asInt(*v, key);
}

std::optional<bool> optBool(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongType(key, "Wahrheitswert", *v);
    return v->get<bool>();
}

const Json* optObject(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (v && !v->is_object())
        wrongType(key, "Objekt", *v);
    return v;
}

const Json* optArray(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (v && !v->is_array())
        wrongType(key, "Liste", *v);
    return v;
}

// Null is forgiven for the list itself but not inside it: a null list gives an empty result,
// ["x",null] throws.
QStringList optStringList(const Json& object, std::string_view key) {
    QStringList out;
    if (const Json* list = optArray(object, key)) {
        out.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& item : *list)
            out.append(asString(item, key));
    }
    return out;
}

// A value of the wrong type has already thrown in the optional getter, so an empty result here can
// only mean missing or null. The other required getters rely on the same split.
QString requireString(const Json& object, std::string_view key) {
    auto v = optString(object, key);
    if (!v)
        missing(key);
    return *v;
}

qint64 requireInt(const Json& object, std::string_view key) {
    auto v = optInt(object, key);
    if (!v)
        missing(key);
    return *v;
}

bool requireBool(const Json& object, std::string_view key) {
    auto v = optBool(object, key);
    if (!v)
        missing(key);
    return *v;
}

// Returns a reference into `object`, not a copy; the caller must keep the tree alive while using
// it.
const Json& requireObject(const Json& object, std::string_view key) {
    const Json* v = optObject(object, key);
    if (!v)
        missing(key);
    return *v;
}

QString asString(const Json& value, std::string_view what) {
    if (!value.is_string())
        wrongType(what, "Text", value);
    // get_ref reads the string in place, which avoids a temporary std::string copy of a possibly
    // secret text.
    return toQString(value.get_ref<const std::string&>());
}

// An integer outside the signed 64-bit range fails in the same way as a value of another type.
qint64 asInt(const Json& value, std::string_view what) {
    auto v = fittingInt(value);
    if (!v)
        wrongType(what, "Ganzzahl", value);
    return *v;
}

const Json& asObject(const Json& value, std::string_view what) {
    if (!value.is_object())
        wrongType(what, "Objekt", value);
    return value;
}

// Lenient about the value only: `object` itself must still be an object, otherwise `find` throws.
std::optional<qint64> intOrNone(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v ? fittingInt(*v) : std::nullopt;
}

// An absent value leaves the object untouched, including a value already stored under `key`. A
// present but empty text is written as "".
void putIfPresent(Json& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object[key] = toStd(*value);
}

void putIfPresent(Json& object, const char* key, const std::optional<qint64>& value) {
    if (value)
        object[key] = *value;
}

std::optional<qint64> parseIsoDateTimeMs(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // First try the text as it stands; the blank is replaced only after this has failed.
    QDateTime dt = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // A blank instead of the "T" between date and time is common ISO-8601 practice.
        QString alt = trimmed;
        const qsizetype blank = alt.indexOf(QLatin1Char(' '));
        // Index 10 is the place right after a date such as "2024-05-01", so "2024-05-01 12:30:00"
        // becomes "2024-05-01T12:30:00". A blank found first anywhere else is left alone and the
        // second attempt fails like the first.
        if (blank == 10)
            alt[blank] = QLatin1Char('T');
        dt = QDateTime::fromString(alt, Qt::ISODateWithMs);
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt.toMSecsSinceEpoch();
}

}  // namespace lockmere::json
