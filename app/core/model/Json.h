#pragma once

// JSON helpers shared by every record reader and writer. Formats whose key order or integer
// types are fixed use nlohmann::ordered_json; readers go through the strict getters below so
// that a missing or null key and a value of the wrong JSON type are told apart the same way
// everywhere.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lockmere {

using Json = nlohmann::ordered_json;

// A text that is not JSON at all (syntax error, malformed UTF-8).
class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Well-formed JSON that does not fit the record read from it: a present value of the wrong
// JSON type, a required key that is missing or null, or a top level that is not an object.
class JsonShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

std::string toStd(const QString& text);  // UTF-8
QString toQString(const std::string& utf8);
QString toQString(std::string_view utf8);

// Parses JSON text; throws JsonSyntaxError.
Json parse(std::string_view utf8);
Json parse(const QString& text);
// As parse, and the result must be an object (JsonShapeError otherwise).
Json parseObject(std::string_view utf8);
Json parseObject(const QString& text);

// Compact text: no insignificant whitespace, keys in insertion order, only quotation mark,
// backslash and control characters escaped (non-ASCII characters stay as UTF-8).
std::string dump(const Json& value);
QString dumpText(const Json& value);

// The value under `key`, or nullptr when the key is missing or null. `object` must be an object.
const Json* find(const Json& object, std::string_view key);

// Strict optional getters: nullopt when missing or null, JsonShapeError on another JSON type.
// Integers must be JSON integers that fit into 64 bits (no fraction, no exponent).
std::optional<QString> optString(const Json& object, std::string_view key);
std::optional<qint64> optInt(const Json& object, std::string_view key);
std::optional<bool> optBool(const Json& object, std::string_view key);
const Json* optObject(const Json& object, std::string_view key);  // nullptr when absent
const Json* optArray(const Json& object, std::string_view key);   // nullptr when absent
// Array of texts; empty when absent; an element that is not a text fails.
QStringList optStringList(const Json& object, std::string_view key);

// Required getters: JsonShapeError when missing, null or of another type.
QString requireString(const Json& object, std::string_view key);
qint64 requireInt(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
const Json& requireObject(const Json& object, std::string_view key);

// Conversions of a single value (for array elements); `what` names it in the error text.
QString asString(const Json& value, std::string_view what);
qint64 asInt(const Json& value, std::string_view what);
const Json& asObject(const Json& value, std::string_view what);

// Lenient integer: the value when it is a JSON integer fitting 64 bits, else nullopt (any type).
std::optional<qint64> intOrNone(const Json& object, std::string_view key);

// Writers: set `key` only when the value is present.
void putIfPresent(Json& object, const char* key, const std::optional<QString>& value);
void putIfPresent(Json& object, const char* key, const std::optional<qint64>& value);

// ISO-8601 date-time text to milliseconds since the epoch (local time when the text carries
// no zone); nullopt when it cannot be parsed.
std::optional<qint64> parseIsoDateTimeMs(const QString& text);

}  // namespace json
}  // namespace lockmere
