/*
 * Creates one shared state and installs all endpoint areas on the given server, so they work on
 * the same accounts and tokens.
 */
#include "tools/cloud_standin/CloudBackend.h"

#include "tools/cloud_standin/Endpoints.h"

namespace lockmere::standin {

CloudBackend::CloudBackend(CloudStandIn& server) : server_(server), state_(std::make_shared<BackendState>()) {
    installAuthEndpoints(server, state_);
    installVaultEndpoints(server, state_);
    installSharedVaultEndpoints(server, state_);
    installFeedbackEndpoints(server, state_);
    installEmergencyEndpoints(server, state_);
}

}  // namespace lockmere::standin
