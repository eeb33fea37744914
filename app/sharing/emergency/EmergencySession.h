#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class EmergencyApiClient;

// The bearer token of the signed-in own-cloud account as the session holds it (not refreshed
// here); none when nobody is signed in or the lookup fails. The shell connects it to the
// sync service's cloud client.
using EmergencySessionToken = std::function<std::optional<QString>()>;

// Makes the client a screen owns for its lifetime. Empty: a pinned client for the backend
// host that caches the own public key in the platform preferences.
using EmergencyClientFactory = std::function<std::shared_ptr<EmergencyApiClient>()>;

std::shared_ptr<EmergencyApiClient> makeEmergencyClient(const EmergencyClientFactory& factory);

}  // namespace lockmere
