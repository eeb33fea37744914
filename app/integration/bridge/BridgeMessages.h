#pragma once

#include "app/core/model/Json.h"

#include <QString>

#include <optional>
#include <string>

namespace lockmere {

// One request frame after the size, JSON and structure checks and the type checks of its
// envelope; the token is not checked yet.
struct BridgeRequest {
    QString id;                        // "unknown" when the request has none
    std::optional<QString> action;     // none when absent or null
    std::optional<std::string> token;  // as sent (UTF-8); none when absent or null
    Json params = Json::object();
};

// What became of one frame: a request to serve, a failure to answer at once, or nothing at all
// (an envelope field of the wrong type: dropped without a reply).
struct DecodedFrame {
    std::optional<BridgeRequest> request;
    std::optional<QString> failureId;
    QString failure;
    QString dropReason;  // for the log when the frame was dropped
};

// The wire format of the bridge: requests in, replies and pushes out (compact JSON, keys in a
// fixed order).
namespace bridge_messages {

DecodedFrame decodeFrame(const QString& text);

std::string successReply(const QString& id, Json data);
std::string failureReply(const QString& id, const QString& error);
std::string push(const QString& event, Json data);

}  // namespace bridge_messages

}  // namespace lockmere
