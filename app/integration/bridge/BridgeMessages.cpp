/*
 * Turns a request text into a decoded frame and builds the JSON texts sent back. Decoding runs
 * from cheap to specific: length, JSON syntax, structure limits, then the types of the envelope
 * fields. Failures in the first three stages produce an error to answer with, whereas a wrong
 * field type yields only a reason for dropping the frame. Values are converted only after all
 * checks have passed.
 */
#include "app/integration/bridge/BridgeMessages.h"

#include "app/integration/bridge/BridgeLimits.h"

namespace lockmere::bridge_messages {

namespace {

const QString kUnknownId = QStringLiteral("unknown");

// Setting failureId is what marks the frame as failed; request stays empty.
DecodedFrame failed(const QString& id, const QString& error) {
    DecodedFrame frame;
    frame.failureId = id;
    frame.failure = error;
    return frame;
}

DecodedFrame dropped(const QString& reason) {
    DecodedFrame frame;
    frame.dropReason = reason;
    return frame;
}

}  // namespace

DecodedFrame decodeFrame(const QString& text) {
    // QString::size counts UTF-16 units, so a text of exactly 1,048,576 units still passes.
    // Testing here spares the parser an oversized text.
    if (text.size() > bridge_limits::kMaxFrameChars)
        return failed(kUnknownId, QStringLiteral("Nachricht zu gross (max 1 MB)"));
    std::optional<Json> parsed = bridge_limits::parseRequestText(text);
    if (!parsed || !parsed->is_object())
        return failed(kUnknownId, QStringLiteral("Ungueltige JSON-Nachricht"));
    const Json& object = *parsed;
    // Looked up before the structure check so that a rejection can still carry the request's id.
    const Json* id = json::find(object, "id");
    if (auto reason = bridge_limits::validateJsonStructure(object)) {
        // The type checks come later, so the id may be something other than a text here; calling
        // get_ref on it unchecked would throw.
        const QString replyId = id && id->is_string() ? json::toQString(id->get_ref<const std::string&>()) : kUnknownId;
        return failed(replyId, QStringLiteral("JSON-Struktur abgelehnt: ") + *reason);
    }

    // A field of the wrong type ends the request without a reply. It is only logged: a client
    // without the token must not be able to make the program do more than that.
    const Json* action = json::find(object, "action");
    const Json* token = json::find(object, "token");
    const Json* params = json::find(object, "params");
    // The checks run in a fixed order and the first mismatch supplies the logged reason. They also
    // make the get_ref calls below valid.
    if (id && !id->is_string())
        return dropped(QStringLiteral("\"id\" is not a text"));
    if (action && !action->is_string())
        return dropped(QStringLiteral("\"action\" is not a text"));
    if (token && !token->is_string())
        return dropped(QStringLiteral("\"token\" is not a text"));
    if (params && !params->is_object())
        return dropped(QStringLiteral("\"params\" is not an object"));

    BridgeRequest request;
    request.id = id ? json::toQString(id->get_ref<const std::string&>()) : kUnknownId;
    if (action)
        request.action = json::toQString(action->get_ref<const std::string&>());
    if (token)
        request.token = token->get_ref<const std::string&>();
    // Otherwise params keeps its default, an empty object, so handlers can look up fields without
    // testing for its presence.
    if (params)
        request.params = *params;
    DecodedFrame frame;
    frame.request = std::move(request);
    return frame;
}

std::string successReply(const QString& id, Json data) {
    Json reply = Json::object();
    reply["id"] = json::toStd(id);
    reply["success"] = true;
    reply["data"] = std::move(data);
    return json::dump(reply);
}

std::string failureReply(const QString& id, const QString& error) {
    Json reply = Json::object();
    reply["id"] = json::toStd(id);
    reply["success"] = false;
    reply["error"] = json::toStd(error);
    return json::dump(reply);
}

// Carries "type" and "event" in place of an id, as it answers no request.
std::string push(const QString& event, Json data) {
    Json message = Json::object();
    message["type"] = "push";
    message["event"] = json::toStd(event);
    message["data"] = std::move(data);
    return json::dump(message);
}

}  // namespace lockmere::bridge_messages
