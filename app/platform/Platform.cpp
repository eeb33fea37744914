#include "app/platform/Platform.h"

#include "app/platform/KeychainProtectedStore.h"
#include "app/platform/SettingsPreferences.h"
#include "app/platform/UnavailableUserVerification.h"

namespace lockmere {

namespace {
std::shared_ptr<Preferences>& preferencesSlot() {
    static std::shared_ptr<Preferences> slot;
    return slot;
}
std::shared_ptr<ProtectedStore>& protectedStoreSlot() {
    static std::shared_ptr<ProtectedStore> slot;
    return slot;
}
std::shared_ptr<UserVerification>& userVerificationSlot() {
    static std::shared_ptr<UserVerification> slot;
    return slot;
}
}  // namespace

Preferences& Platform::preferences() {
    auto& slot = preferencesSlot();
    if (!slot)
        slot = std::make_shared<SettingsPreferences>();
    return *slot;
}

ProtectedStore& Platform::protectedStore() {
    auto& slot = protectedStoreSlot();
    if (!slot)
        slot = std::make_shared<KeychainProtectedStore>();
    return *slot;
}

UserVerification& Platform::userVerification() {
    auto& slot = userVerificationSlot();
    if (!slot)
        slot = std::make_shared<UnavailableUserVerification>();
    return *slot;
}

void Platform::setPreferences(std::shared_ptr<Preferences> preferences) { preferencesSlot() = std::move(preferences); }

void Platform::setProtectedStore(std::shared_ptr<ProtectedStore> store) { protectedStoreSlot() = std::move(store); }

void Platform::setUserVerification(std::shared_ptr<UserVerification> verification) {
    userVerificationSlot() = std::move(verification);
}

}  // namespace lockmere
