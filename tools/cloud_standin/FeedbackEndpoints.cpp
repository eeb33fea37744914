// Feedback and the invitation e-mail.

#include "tools/cloud_standin/Endpoints.h"

namespace lockmere::standin {

// Each handler keeps its own copy of the state pointer, so the state lives at least as long as the
// handlers do.
void installFeedbackEndpoints(CloudStandIn& server, State state) {
    server.on("POST", "/api/feedback", [state](const Request& request) {
        const std::optional<QString> user = state->userOf(request);
        if (!user)
            return reply::error(401, "token_expired");
        const auto body = reply::body(request);
        const auto type = body ? reply::text(*body, "type") : std::nullopt;
        const auto text = body ? reply::text(*body, "text") : std::nullopt;
        // The comparison is exact, case included: "Bug" gets 400 just as a missing type does.
        const bool knownType = type && (*type == QLatin1String("bug") || *type == QLatin1String("feature") ||
                                        *type == QLatin1String("sonstiges"));
        if (!knownType || !text || text->trimmed().isEmpty())
            return reply::error(400, "invalid_request");
        // The whole body is kept as sent, untrimmed and with any further members, beside the id of
        // the sender.
        state->feedback.append(BackendState::Feedback{*user, *body});
        return reply::ok({{"ok", true}}, 201);
    });
    server.on("POST", "/api/send-invite-email", [state](const Request& request) {
        const auto body = reply::body(request);
        if (!body || !reply::text(*body, "email"))
            return reply::error(400, "invalid_request");
        // The request is only recorded in the state; this handler sends no mail itself.
        state->inviteMails.append(*body);
        return reply::ok({{"sent", true}});
    });
}

}  // namespace lockmere::standin
