#pragma once

#include <memory>

namespace lockmere {

class Preferences;
class ProtectedStore;
class UserVerification;

// The process-wide platform services. Start-up installs the real ones; tests install fakes.
// Accessors create the real service on first use when none was installed.
class Platform {
public:
    static Preferences& preferences();
    static ProtectedStore& protectedStore();
    static UserVerification& userVerification();

    static void setPreferences(std::shared_ptr<Preferences> preferences);
    static void setProtectedStore(std::shared_ptr<ProtectedStore> store);
    static void setUserVerification(std::shared_ptr<UserVerification> verification);
};

}  // namespace lockmere
