#pragma once

#include "tools/cloud_standin/BackendState.h"
#include "tools/cloud_standin/CloudStandIn.h"

#include <memory>

namespace lockmere::standin {

// The stand-in backend with real state: every endpoint area installed on one server.
class CloudBackend {
public:
    explicit CloudBackend(CloudStandIn& server);

    BackendState& state() { return *state_; }
    CloudStandIn& server() { return server_; }

private:
    CloudStandIn& server_;
    std::shared_ptr<BackendState> state_;
};

}  // namespace lockmere::standin
