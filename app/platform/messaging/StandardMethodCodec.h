#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace lockmere {

// The standard value encoding of the method channels shared with native components, and the
// method-call and reply envelopes built on it. Values are carried as JSON values: null, bools,
// integers (32-bit where they fit, else 64-bit), doubles, texts, lists and maps with text keys.
// Decoding is bounded (nesting depth, sizes checked against the bytes that are there) and
// refuses what it cannot represent (maps with other keys, unknown types, trailing bytes).
namespace standard_codec {

using Value = nlohmann::ordered_json;

inline constexpr int kMaxDepth = 64;

QByteArray encodeValue(const Value& value);
std::optional<Value> decodeValue(QByteArrayView message);

struct MethodCall {
    QString method;
    Value arguments;
};
QByteArray encodeMethodCall(const QString& method, const Value& arguments);
std::optional<MethodCall> decodeMethodCall(QByteArrayView message);

// A reply: success with a result, or an error with code, message and details.
struct Envelope {
    bool success = true;
    Value result;  // success
    QString code;  // error
    std::optional<QString> message;
    Value details;
};
QByteArray encodeSuccess(const Value& result);
QByteArray encodeError(const QString& code, const std::optional<QString>& message, const Value& details = nullptr);
std::optional<Envelope> decodeEnvelope(QByteArrayView reply);

}  // namespace standard_codec

}  // namespace lockmere
