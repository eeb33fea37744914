#pragma once

namespace lockmere {

class Preferences;
class ProtectedStore;
class UserVerification;

// The platform services of the current environment (`Environment`): start-up installs the real
// ones; tests set fakes on their environment. Each accessor makes the real service on first use
// when the environment holds none.
class Platform {
public:
    static Preferences& preferences();
    static ProtectedStore& protectedStore();
    static UserVerification& userVerification();
};

}  // namespace lockmere
