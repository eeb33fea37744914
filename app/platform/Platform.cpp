/*
 * Each accessor takes its slot in the current Environment, fills it with a default implementation
 * when empty, and returns what the slot holds.
 */
#include "app/platform/Platform.h"

#include "app/platform/Environment.h"
#include "app/platform/KeychainProtectedStore.h"
#include "app/platform/SettingsPreferences.h"
#include "app/platform/UnavailableUserVerification.h"

namespace lockmere {

Preferences& Platform::preferences() {
    // Held by reference, so the new object stays in the environment and the next call finds it
    // there.
    auto& slot = Environment::current().preferences;
    if (!slot)
        slot = std::make_shared<SettingsPreferences>();
    return *slot;
}

ProtectedStore& Platform::protectedStore() {
    auto& slot = Environment::current().protectedStore;
    if (!slot)
        slot = std::make_shared<KeychainProtectedStore>();
    return *slot;
}

UserVerification& Platform::userVerification() {
    auto& slot = Environment::current().userVerification;
    if (!slot)
        slot = std::make_shared<UnavailableUserVerification>();
    return *slot;
}

}  // namespace lockmere
