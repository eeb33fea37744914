/*
 * Answers without waiting for anything: both probes give false, and verify ignores its arguments.
 */
#include "app/platform/UnavailableUserVerification.h"

namespace lockmere {

QCoro::Task<bool> UnavailableUserVerification::isDeviceSupported() { co_return false; }

QCoro::Task<bool> UnavailableUserVerification::canCheckBiometrics() { co_return false; }

QCoro::Task<VerificationResult> UnavailableUserVerification::verify(QString /*reason*/,
                                                                    VerificationPromptOptions /*options*/) {
    // Reported as failed, not cancelled, so a caller can tell by the code that no prompt was
    // possible.
    co_return VerificationResult::failed(QString(verification_error::notAvailable),
                                         QStringLiteral("No user verification service on this system"));
}

}  // namespace lockmere
