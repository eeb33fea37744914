#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/UnavailableUserVerification.h"
#include "app/platform/fakes/ScriptedUserVerification.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;
using test::runTask;

// Without an installed service the platform falls back to the system's own, which on this
// desktop has no verification: both probes say no and a prompt fails with "NotAvailable".
TEST(UserVerification, DefaultServiceReportsNoVerification) {
    Environment::current().userVerification = nullptr;
    UserVerification& verification = Platform::userVerification();
    EXPECT_NE(dynamic_cast<UnavailableUserVerification*>(&verification), nullptr);

    EXPECT_FALSE(runTask(verification.isDeviceSupported()));
    EXPECT_FALSE(runTask(verification.canCheckBiometrics()));
    const VerificationResult result = runTask(verification.verify("Grund", {}));
    EXPECT_EQ(result.outcome, VerificationOutcome::failed);
    EXPECT_EQ(result.error.code, "NotAvailable");
}

TEST(UserVerification, InstalledServiceReplacesTheDefault) {
    auto scripted = std::make_shared<ScriptedUserVerification>();
    scripted->script = {VerificationResult::passed()};
    Environment::current().userVerification = scripted;

    EXPECT_EQ(&Platform::userVerification(), scripted.get());
    EXPECT_EQ(runTask(Platform::userVerification().verify("Grund", {})).outcome, VerificationOutcome::passed);

    Environment::current().userVerification = nullptr;
    EXPECT_NE(&Platform::userVerification(), scripted.get());
}
