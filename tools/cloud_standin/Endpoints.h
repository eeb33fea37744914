#pragma once

#include "tools/cloud_standin/BackendState.h"
#include "tools/cloud_standin/CloudStandIn.h"

#include <memory>
#include <optional>

namespace lockmere::standin {

// One function per endpoint area installs that area's handlers on the stand-in; they share
// one state. A new area is a new file with one such function, called from `CloudBackend`.
using State = std::shared_ptr<BackendState>;

void installAuthEndpoints(CloudStandIn& server, State state);
void installVaultEndpoints(CloudStandIn& server, State state);
void installSharedVaultEndpoints(CloudStandIn& server, State state);
void installFeedbackEndpoints(CloudStandIn& server, State state);
void installEmergencyEndpoints(CloudStandIn& server, State state);

// Helpers of the handlers.
namespace reply {
// The request body as a JSON object, or none.
std::optional<nlohmann::ordered_json> body(const Request& request);
// A text member of an object, or none.
std::optional<QString> text(const nlohmann::ordered_json& object, const char* key);
Response error(int status, const char* code);
Response ok(const nlohmann::ordered_json& body = nlohmann::ordered_json::object(), int status = 200);
}  // namespace reply

}  // namespace lockmere::standin
