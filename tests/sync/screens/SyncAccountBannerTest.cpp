// The home screen's banner of the sync: an expired session asks for a new sign-in, by the
// cause of the failure; it stays once and goes with a sign-in that works again.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/CloudFailures.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/SyncService.h"
#include "app/sync/screens/SyncAccountBanner.h"
#include "tests/support/FailureTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/FakeSyncBackend.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::runTask;

// Failing and working transfers are run through a `SyncService` with a fake backend, and the
// banner is compared with `needsSignIn()` after them. The path is the same each time: the fake's
// connection failure reaches the service, which decides whether a sign-in is needed, and the
// banner shows or hides accordingly. Tests must register the backend with `useBackend` before the
// first transfer. This text names network trouble on purpose, yet it is also given to denied
// sign-ins, so a decision based on wording would fail.
const QString kBannerCause = QStringLiteral("socket network offline");

class SyncAccountBannerTest : public ::testing::Test {
protected:
    // Gives each test an empty preference store of its own. The fixture's members, `sync`
    // included, are already constructed when this runs.
    void SetUp() override { Environment::current().preferences = std::make_shared<MemoryPreferences>(); }

    // One automatic transfer whose connection fails with `failure` (none: it works).
    void transfer(std::exception_ptr failure) {
        // Reset on each call, because an earlier working transfer may have left the fake
        // connected, while `failure` belongs to the connecting step.
        backend->connected = false;
        // A null pointer also clears the failure left by the previous call, which is how a test
        // goes from failing to working.
        backend->connectFailure = std::move(failure);
        backend->files.clear();  // nothing to compare: a working transfer uploads
        runTask(sync.syncWithProvider(QStringLiteral("{}"), SyncMeta{}, std::nullopt, std::nullopt));
    }

    SyncService sync;
    // Shared with the service after `useBackend`, so changes made in `transfer` reach the backend
    // that the service uses.
    std::shared_ptr<test::FakeSyncBackend> backend = std::make_shared<test::FakeSyncBackend>(SyncProvider::tandrel);
};

TEST_F(SyncAccountBannerTest, OnlyAnExpiredSessionAsksForANewSignIn) {
    sync.useBackend(SyncProvider::tandrel, backend);
    struct Case {
        std::exception_ptr failure;
        // Expected both for `needsSignIn()` and for the banner being shown.
        bool banner;
    };
    // Type, kind and status decide, not the text. `SyncApiException` asks for a sign-in with 401
    // but not with 500, and `TandrelCloudException` does with `denied` but not with `network`. The
    // last row has "401 denied" only as words in a plain `runtime_error` and must not raise the
    // banner.
    const Case cases[] = {
        {test::failureFrom(TandrelCloudException(kBannerCause, ErrorKind::denied)), true},
        {test::failureFrom(cloudSignInFirstError()), true},
        {test::failureFrom(SyncApiException(kBannerCause, 401)), true},
        {test::failureFrom(DropboxSyncException(kBannerCause, ErrorKind::denied)), true},
        {test::failureFrom(TlsException(kBannerCause)), false},
        {test::failureFrom(SocketException(kBannerCause)), false},
        {test::failureFrom(HttpClientException(kBannerCause)), false},
        {test::failureFrom(RequestTimeoutException(kBannerCause)), false},
        {test::failureFrom(TandrelCloudException(kBannerCause, ErrorKind::network)), false},
        {test::failureFrom(SyncApiException(kBannerCause, 500)), false},
        {test::failureFrom(std::runtime_error("401 denied")), false},
    };
    // The cases share one service and backend, so each ends with a working transfer that clears
    // the need before the next begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(errorTypeName(c.failure).toStdString());
        QWidget host;
        // `host` owns the banner and deletes it at the end of the round. It exists before the
        // transfer, so it has to react to the change.
        SyncAccountBanner& banner = *new SyncAccountBanner(&sync, &host);
        transfer(c.failure);
        EXPECT_EQ(sync.needsSignIn(), c.banner);
        // `host` is never shown, so `isVisible()` would be false in every case; `isHidden()`
        // reflects the banner's own state.
        EXPECT_EQ(!banner.isHidden(), c.banner);
        if (c.banner) {
            EXPECT_EQ(banner.need(), SyncAccountBanner::Need::signIn);
            EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("Anmeldung abgelaufen"));
            EXPECT_EQ(banner.messageLabel()->text(),
                      QStringLiteral("Deine Anmeldung bei Tandrel Cloud ist abgelaufen. Melde dich erneut an, damit "
                                     "deine Tresore weiter synchronisiert werden."));
            EXPECT_EQ(banner.actionButton()->text(), QStringLiteral("Erneut anmelden"));
        }
        // A transfer that works again ends the call.
        transfer(nullptr);
        EXPECT_FALSE(sync.needsSignIn());
        EXPECT_TRUE(banner.isHidden());
    }
}

TEST_F(SyncAccountBannerTest, StaysThroughOtherFailuresUntilASignInOrAnotherProvider) {
    sync.useBackend(SyncProvider::tandrel, backend);
    QWidget host;
    SyncAccountBanner& banner = *new SyncAccountBanner(&sync, &host);
    QSignalSpy asked(&banner, &SyncAccountBanner::openSyncRequested);
    // Both spies are attached before the first transfer, so the first change is counted.
    QSignalSpy changes(&sync, &SyncService::signInNeededChanged);
    transfer(test::failureFrom(TandrelCloudException(kBannerCause, ErrorKind::denied)));
    transfer(test::failureFrom(TandrelCloudException(kBannerCause, ErrorKind::denied)));
    // Offline meanwhile: the session is still not taken, the banner stays (once).
    transfer(test::failureFrom(SocketException(kBannerCause)));
    EXPECT_FALSE(banner.isHidden());
    // Of the three transfers (denied, denied, offline) only the first changes the need, from false
    // to true. The count is read before the provider switch, which clears the need.
    EXPECT_EQ(changes.count(), 1);
    banner.actionButton()->click();
    EXPECT_EQ(asked.count(), 1);

    // Switching providers ends the request without any successful transfer on the old one.
    runTask(sync.switchProvider(SyncProvider::local));
    EXPECT_TRUE(banner.isHidden());
    EXPECT_FALSE(sync.needsSignIn());
}

}  // namespace
}  // namespace lockmere
