#pragma once

#include "app/platform/UserVerification.h"

namespace lockmere {

// User verification on Linux desktops: there is no system prompt the program can rely on, so
// the device reports no support and a prompt fails with "NotAvailable". Screens then take their
// no-biometrics path (no switch, no biometric button).
class UnavailableUserVerification final : public UserVerification {
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<VerificationResult> verify(QString reason, VerificationPromptOptions options) override;
};

}  // namespace lockmere
