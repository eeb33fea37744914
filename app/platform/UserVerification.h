#pragma once

#include <QLatin1String>
#include <QString>

#include <qcorotask.h>

#include <exception>
#include <string>

namespace lockmere {

// The error codes of the operating system's verification service that the program tells
// apart; any other code is passed through as the platform reports it.
namespace verification_error {
inline constexpr QLatin1String notAvailable{"NotAvailable"};
inline constexpr QLatin1String notEnrolled{"NotEnrolled"};
inline constexpr QLatin1String lockedOut{"LockedOut"};
inline constexpr QLatin1String permanentlyLockedOut{"PermanentlyLockedOut"};
inline constexpr QLatin1String passcodeNotSet{"PasscodeNotSet"};
}  // namespace verification_error

// A failure reported by the platform: its error code and its own (untranslated) message.
struct VerificationError {
    QString code;
    QString message;
};

// Raised by the probes when the platform fails to answer.
class UserVerificationException : public std::exception {
public:
    explicit UserVerificationException(VerificationError error)
        : error_(std::move(error)), what_((error_.code + QStringLiteral(": ") + error_.message).toStdString()) {}

    const VerificationError& error() const noexcept { return error_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    VerificationError error_;
    std::string what_;
};

enum class VerificationOutcome {
    passed,     // the user proved who they are
    cancelled,  // the user dismissed the prompt or did not pass it: not an error
    failed,     // the platform reported an error (`VerificationResult::error`)
};

struct VerificationResult {
    VerificationOutcome outcome = VerificationOutcome::cancelled;
    VerificationError error;  // only meaningful when `failed`

    static VerificationResult passed() { return {VerificationOutcome::passed, {}}; }
    static VerificationResult cancelled() { return {VerificationOutcome::cancelled, {}}; }
    static VerificationResult failed(QString code, QString message = {}) {
        return {VerificationOutcome::failed, {std::move(code), std::move(message)}};
    }
};

// How the prompt behaves.
struct VerificationPromptOptions {
    bool biometricOnly = false;        // false: the device's other sign-in methods (PIN) are accepted too
    bool sticky = true;                // the prompt survives the window losing focus
    bool useErrorDialogs = true;       // the system may show its own error dialogs
    bool sensitiveTransaction = true;  // the system treats the request as sensitive
};

// The operating system's user verification (the biometric sign-in prompt): an availability
// probe and the prompt itself. Probes raise `UserVerificationException` on a platform failure.
class UserVerification {
public:
    virtual ~UserVerification() = default;

    // Whether the device supports local authentication at all.
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    // Whether biometrics can be checked right now (hardware present and enrolled).
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // Shows the prompt with `reason` and reports how it ended.
    virtual QCoro::Task<VerificationResult> verify(QString reason, VerificationPromptOptions options) = 0;
};

}  // namespace lockmere
