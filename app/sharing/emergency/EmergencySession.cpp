/*
 * Resolves which client a screen gets: a set factory's result is returned unchecked, and without
 * one each call builds a separate client.
 */
#include "app/sharing/emergency/EmergencySession.h"

#include "app/platform/Platform.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/sharing/emergency/EmergencyApiClient.h"

namespace lockmere {

std::shared_ptr<EmergencyApiClient> makeEmergencyClient(const EmergencyClientFactory& factory) {
    if (factory)
        return factory();
    return std::make_shared<EmergencyApiClient>(nullptr, &Platform::preferences());
}

}  // namespace lockmere
