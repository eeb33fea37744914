/*
 * Answers verification calls from prepared values, logging each call before doing anything else,
 * so calls that end in a failure are recorded too. A set failure pointer wins over the prepared
 * results and keeps being raised until the test clears it.
 */
#pragma once

#include "app/platform/UserVerification.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <exception>

namespace lockmere {

// User verification for tests. Prompts take their results from `script` in order, then
// `otherwise`; `promptFailure` / `probeFailure` are raised instead when set. Every prompt and
// probe is recorded.
class ScriptedUserVerification final : public UserVerification {
public:
    struct Prompt {
        QString reason;
        VerificationPromptOptions options;
    };

    QCoro::Task<bool> isDeviceSupported() override {
        probeCalls << QStringLiteral("isDeviceSupported");
        if (probeFailure)
            std::rethrow_exception(probeFailure);
        co_return deviceSupported;
    }

    QCoro::Task<bool> canCheckBiometrics() override {
        probeCalls << QStringLiteral("canCheckBiometrics");
        if (probeFailure)
            std::rethrow_exception(probeFailure);
        co_return biometricsCheckable;
    }

    QCoro::Task<VerificationResult> verify(QString reason, VerificationPromptOptions options) override {
        prompts.append({reason, options});
        // Raised before the script is touched, so a failed prompt uses up no scripted result.
        if (promptFailure)
            std::rethrow_exception(promptFailure);
        // With two results in the script, the first two prompts take them and the third gets
        // `otherwise`.
        if (script.empty())
            co_return otherwise;
        VerificationResult next = script.front();
        script.pop_front();
        co_return next;
    }

    bool deviceSupported = true;
    bool biometricsCheckable = true;
    std::exception_ptr probeFailure;
    std::exception_ptr promptFailure;
    std::deque<VerificationResult> script;
    VerificationResult otherwise = VerificationResult::cancelled();

    QStringList probeCalls;
    QList<Prompt> prompts;
};

}  // namespace lockmere
