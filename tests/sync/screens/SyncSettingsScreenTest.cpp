// The sync settings screen over a vault service on a temporary folder and a scripted sync
// backend: what it shows per provider, the status line, the manual sync with its limit, and
// the error banner with its automatic retry.

#include "app/core/errors/Exceptions.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sync/screens/SyncErrorBanner.h"
#include "app/sync/screens/SyncErrorState.h"
#include "app/sync/screens/SyncProviderTile.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/sync/screens/SyncStatusCard.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/sync/FakeSyncBackend.h"
#include "tests/sync/screens/SyncScreenFixture.h"

#include <QLabel>
#include <QTest>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Two kinds of time meet in these tests. The screen's waits and limits pass only through
// timers.advance, while syncs run through the event loop and are awaited with waitUntil. A test
// that advances the timers therefore still has to wait for the sync that this starts.
class SyncSettings : public SyncScreenFixture {
protected:
    // The own cloud, connected through a scripted backend.
    void useFakeCloud() {
        backend = std::make_shared<FakeSyncBackend>(SyncProvider::tandrel);
        sync->useBackend(SyncProvider::tandrel, backend);
    }
    // Counts attempts for the vault "default", failed ones included, because the backend notes the
    // call even when it then fails. Uploads of other vaults are not in the number.
    int uploads() const { return static_cast<int>(backend->calls.count(QStringLiteral("upload:default"))); }
    // The vault files and registry rows, then the unlock with "geheim" (the others in the background).
    void installAndUnlock(const std::vector<std::pair<VaultRecord, VaultFile>>& vaults) {
        QList<VaultRecord> records;
        for (const auto& [record, file] : vaults) {
            writeVaultFile(vaultFilePath(record.id), file);
            records.append(record);
        }
        // The order is fixed: the files and the registry must be on disk before initialize reads
        // them, and the vaults must be known before the unlock.
        runTask(VaultRegistry::save(records));
        runTask(vault->initialize());
        runTask(vault->unlockWithPassword(QStringLiteral("geheim")));
        // Without this wait a test could start its sync while the second vault is still locked,
        // and the result would depend on timing.
        runTask(vault->waitForBackgroundUnlock());
    }
    // Only starts the run. Draining delivers the click's immediate effects, such as a refusal, but
    // callers have to wait for the outcome.
    void pressSyncNow(SyncSettingsScreen* screen) {
        screen->statusCard()->syncButton()->click();
        drainEvents();
    }
    // Both parts are needed. Right after a click the run may be queued but not yet syncing, and
    // isSyncing alone would take that gap for the end.
    bool settled() const { return !sync->isRunQueued() && !sync->isSyncing(); }

    // Null until useFakeCloud or the test itself sets it. The service shares it, so a test can
    // change its failure or close it in the middle of a run.
    std::shared_ptr<FakeSyncBackend> backend;
};

}  // namespace

TEST_F(SyncSettings, LocalShowsTheTilesAndTheStatusWithoutSyncButton) {
    createVault();
    SyncSettingsScreen* screen = openScreen();
    // Folds two checks into one: without an app bar the left side is empty and the comparison
    // fails.
    EXPECT_EQ(screen->appBar() ? screen->objectName() : QString(), QStringLiteral("SyncSettingsScreen"));
    EXPECT_TRUE(screen->tile(SyncProvider::local)->isSelected());
    for (SyncProvider other :
         {SyncProvider::tandrel, SyncProvider::dropbox, SyncProvider::gdrive, SyncProvider::onedrive})
        EXPECT_FALSE(screen->tile(other)->isSelected());
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::none);
    EXPECT_EQ(screen->sectionWidget(), nullptr);
    EXPECT_FALSE(screen->statusCard()->syncButton()->isVisibleTo(screen));
    EXPECT_EQ(screen->statusCard()->statusLabel()->text(), QStringLiteral("Noch nicht synchronisiert"));
    EXPECT_FALSE(screen->errorBanner()->isVisibleTo(screen));
}

TEST_F(SyncSettings, StatusLineFollowsErrorThenLastSyncTime) {
    const QDateTime nineOhFive(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    struct Case {
        SyncStatusCard::State state;
        QString text;
    };
    // An error wins over a known time, as the first case has both. The times show a 24-hour clock
    // with a leading zero, 09:05 and 23:59.
    const std::vector<Case> cases = {
        {{QStringLiteral("Cloud nicht erreichbar. Offline-Modus aktiv."), nineOhFive},
         QStringLiteral("Fehler: Cloud nicht erreichbar. Offline-Modus aktiv.")},
        {{std::nullopt, std::nullopt}, QStringLiteral("Noch nicht synchronisiert")},
        {{std::nullopt, nineOhFive}, QStringLiteral("Letzte Synchronisation: 09:05")},
        {{std::nullopt, QDateTime(QDate(2026, 3, 4), QTime(23, 59), Qt::LocalTime)},
         QStringLiteral("Letzte Synchronisation: 23:59")},
    };
    // The card is reused, so the second case also proves that the error of the first is cleared.
    // It needs neither a vault nor a screen.
    SyncStatusCard card;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        card.setState(c.state);
        EXPECT_EQ(card.statusLabel()->text(), c.text);
        EXPECT_EQ(card.statusLabel()->textFormat(), Qt::PlainText);
    }
}

TEST_F(SyncSettings, TappingTilesShowsTheirSignInAndOnlyNurLokalSwitches) {
    createVault();
    SyncSettingsScreen* screen = openScreen();
    QTest::mouseClick(screen->tile(SyncProvider::tandrel), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(screen->tile(SyncProvider::tandrel)->isSelected());
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::cloudForm);
    // Not yet signed in: the provider is still the one before.
    EXPECT_EQ(sync->activeProvider(), SyncProvider::local);
    // Opening a tile writes no preference either, so after a restart the app would not come up
    // with a provider nobody signed in to.
    EXPECT_FALSE(preferences->string(SyncService::providerPreferenceKey()).has_value());
    QWidget* form = screen->sectionWidget();
    QTest::mouseClick(screen->tile(SyncProvider::tandrel), Qt::LeftButton);
    drainEvents();
    // The same widget, not an equal one: a second tap on the open tile must not rebuild the form
    // and lose what was typed.
    EXPECT_EQ(screen->sectionWidget(), form);

    // With the own cloud active and syncing, opening a drive's tile shows its sign-in and
    // leaves the own cloud's session and sync alone.
    useFakeCloud();
    drainEvents();
    // The screen was already open when the backend was connected. It follows the service's change
    // by itself and swaps the form for the card.
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::cloudCard);
    QTest::mouseClick(screen->tile(SyncProvider::onedrive), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(screen->tile(SyncProvider::onedrive)->isSelected());
    EXPECT_FALSE(screen->tile(SyncProvider::tandrel)->isSelected());
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::oauthPanel);
    // The selected tile and the active provider are separate things: OneDrive's sign-in is on view
    // while the own cloud stays connected. Code that needs the current provider must ask the
    // service, not the tiles.
    EXPECT_EQ(sync->activeProvider(), SyncProvider::tandrel);
    EXPECT_EQ(backend->disconnects, 0);
    EXPECT_TRUE(sync->isSyncConnected());
    EXPECT_TRUE(screen->statusCard()->syncButton()->isVisibleTo(screen));
    pressSyncNow(screen);
    // The sync button follows the active provider, not the selected tile, so the upload arrives at
    // the own cloud's backend.
    ASSERT_TRUE(waitUntil([&] { return settled() && uploads() == 1; }));

    // "Nur lokal" is a choice of its own: it signs out.
    QTest::mouseClick(screen->tile(SyncProvider::local), Qt::LeftButton);
    // Signing out runs as a task, so the provider changes only some turns after the click.
    ASSERT_TRUE(waitUntil([&] { return sync->activeProvider() == SyncProvider::local; }));
    EXPECT_EQ(backend->disconnects, 1);
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::none);
    EXPECT_TRUE(screen->tile(SyncProvider::local)->isSelected());
}

// No vault is created here, and that is what leaves the service locked. The button is still
// offered because it depends on the connection alone.
TEST_F(SyncSettings, LockedVaultStartsNoSync) {
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    ASSERT_TRUE(screen->statusCard()->syncButton()->isVisibleTo(screen));
    pressSyncNow(screen);
    EXPECT_EQ(snackbarText(), QStringLiteral("Tresor ist gesperrt."));
    // The check comes before any contact with the backend. The refusal is only a snack bar, as
    // there is no failure that a retry could cure.
    EXPECT_TRUE(backend->calls.isEmpty());
    EXPECT_FALSE(screen->errorBanner()->isVisibleTo(screen));
}

TEST_F(SyncSettings, ButtonIsDisabledWhileSyncingAndTheResultIsShown) {
    createVault();
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    ProgressButton* button = screen->statusCard()->syncButton();
    // A closed backend holds the run until open is called. Otherwise the sync could finish before
    // the test had seen the disabled button and its text.
    backend->close();
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return sync->isSyncing(); }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Synchronisiere..."));
    backend->open();
    // The service is done before the screen has heard of it, so the button's own state is awaited
    // as well.
    ASSERT_TRUE(waitUntil([&] { return settled() && button->isEnabled(); }));
    EXPECT_EQ(button->text(), QStringLiteral("Jetzt synchronisieren"));
    EXPECT_EQ(uploads(), 1);
    // The screen hears of the outcome on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return snackbarText() == QStringLiteral("Lokale Änderungen wurden hochgeladen."); }));
    EXPECT_TRUE(screen->statusCard()->statusLabel()->text().startsWith(QStringLiteral("Letzte Synchronisation: ")));
}

// The manual sync runs every vault the automatic run would, each on its route, and tells what it
// did to each of them.
TEST_F(SyncSettings, ManualSyncTellsWhatHappenedToEachVault) {
    // Both files use the same password, so the one unlock in the helper opens both vaults.
    installAndUnlock({{makeRecord(QStringLiteral("default"), true), personalFile("geheim", dataWithTitles({"A"}))},
                      {makeRecord(QStringLiteral("b")), personalFile("geheim", dataWithTitles({"B"}))}});
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return settled() && !snackbarText().isEmpty(); }));
    // With two vaults each line names its vault, one line per vault in registry order. With a
    // single vault the same text appears without a name, as in the test before.
    EXPECT_EQ(snackbarText(), QStringLiteral("„Tresor default“: Lokale Änderungen wurden hochgeladen.\n"
                                             "„Tresor b“: Lokale Änderungen wurden hochgeladen."));
    EXPECT_TRUE(backend->files.contains(QStringLiteral("b")));
    SyncStatusCard* card = screen->statusCard();
    EXPECT_TRUE(card->statusLabel()->text().startsWith(QStringLiteral("Letzte Synchronisation: ")));
    EXPECT_EQ(card->vaultsLabel()->text(), QStringLiteral("„Tresor default“: Lokale Änderungen wurden hochgeladen.\n"
                                                          "„Tresor b“: Lokale Änderungen wurden hochgeladen."));

    // The old text has to go first. The wait below accepts any text and would otherwise end at
    // once with the first run's result.
    SnackbarHost::of(navigator)->hideCurrent();
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return settled() && !snackbarText().isEmpty(); }));
    // The first run left both sides equal, so the second finds nothing to send and says so for
    // each vault.
    EXPECT_EQ(snackbarText(), QStringLiteral("„Tresor default“: Tresor ist aktuell — keine Änderungen.\n"
                                             "„Tresor b“: Tresor ist aktuell — keine Änderungen."));
}

// A shared vault is never uploaded to a drive: the manual sync skips it, and the status says so
// instead of showing a green time.
TEST_F(SyncSettings, ASkippedSharedVaultKeepsTheStatusFromGreen) {
    // A shared vault in which the user u-1 is an editor. Its file is locked for that user with the
    // same password as the personal vault, so it opens along with it.
    VaultRecord member = makeRecord(QStringLiteral("m"), false, QStringLiteral("u-1"));
    member.name = QStringLiteral("Geteilt");
    member.isShared = true;
    member.role = QStringLiteral("editor");
    member.sharedVaultId = QStringLiteral("share-m");
    installAndUnlock(
        {{makeRecord(QStringLiteral("default"), true), personalFile("geheim", dataWithTitles({"A"}))},
         {member, sharedFile({{QStringLiteral("u-1"), QStringLiteral("geheim")}}, dataWithTitles({"M"}))}});
    // Makes sure the vault is open. If it were locked, it could be left out for that reason and
    // the test would prove nothing about sharing.
    ASSERT_TRUE(vault->isVaultUnlocked(QStringLiteral("m")));
    backend = std::make_shared<FakeSyncBackend>(SyncProvider::dropbox);
    sync->useBackend(SyncProvider::dropbox, backend);
    SyncSettingsScreen* screen = openScreen();

    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return settled() && !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("„Tresor default“: Lokale Änderungen wurden hochgeladen.\n"
                                             "„Geteilt“: Shared-Vault-Sync erfordert Tandrel Cloud."));
    EXPECT_FALSE(backend->files.contains(QStringLiteral("m")));
    // The backend notes calls as action and vault id, such as "upload:default". Filtering for ":m"
    // shows that the shared vault was not touched in any way, not just not uploaded.
    EXPECT_EQ(backend->calls.filter(QStringLiteral(":m")), QStringList());
    SyncStatusCard* card = screen->statusCard();
    // One skipped vault is enough for the error line, even though the other was uploaded in the
    // same run.
    EXPECT_EQ(card->statusLabel()->text(),
              QStringLiteral("Fehler: „Geteilt“: Shared-Vault-Sync erfordert Tandrel Cloud."));
    EXPECT_TRUE(card->vaultsLabel()->isVisibleTo(screen));
    // The skip is no failure to retry: another attempt on this provider would end the same way.
    EXPECT_FALSE(screen->errorBanner()->isVisibleTo(screen));
}

// The sync service turns a transport failure into an error result; its kind still reaches the
// banner, so the retry is armed instead of the failure being cleared.
TEST_F(SyncSettings, NetworkFailureShowsTheBannerAndRetriesWithGrowingWaits) {
    createVault();
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    // The failure stays set until the test changes it, so the automatic retry below fails as well.
    backend->failure = std::make_exception_ptr(SocketException(QStringLiteral("connection refused")));
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->errorBanner()->isVisibleTo(screen); }));
    SyncErrorBanner* banner = screen->errorBanner();
    EXPECT_EQ(test::childNamed<QLabel>(banner, "syncErrorTitle")->text(), QStringLiteral("Offline"));
    EXPECT_EQ(test::childNamed<QLabel>(banner, "syncErrorMessage")->text(),
              QStringLiteral("Keine Internetverbindung. Bitte Netzwerk pruefen."));
    EXPECT_EQ(test::childNamed<QLabel>(banner, "syncErrorRetryLine")->text(),
              QStringLiteral("Automatischer Retry in ca. 1 s (Versuch 2)."));
    EXPECT_EQ(snackbarText(), QStringLiteral("Keine Internetverbindung. Bitte Netzwerk pruefen."));
    EXPECT_EQ(screen->errorState().armedWait(), std::chrono::seconds(1));
    // The status card shows the service's own text for the same failure.
    EXPECT_TRUE(screen->statusCard()->statusLabel()->text().startsWith(QStringLiteral("Fehler: ")));

    // Fires the 1 s retry. The sync it starts still needs the event loop.
    timers.advance(std::chrono::milliseconds(1000));
    // settled alone could hold before the retry has begun, so the second failure is awaited too.
    ASSERT_TRUE(waitUntil([&] { return settled() && screen->errorState().failedAttempts() == 2; }));
    EXPECT_EQ(uploads(), 2);
    // The second failure in a row doubles the wait to 2 s and announces attempt 3.
    EXPECT_EQ(test::childNamed<QLabel>(banner, "syncErrorRetryLine")->text(),
              QStringLiteral("Automatischer Retry in ca. 2 s (Versuch 3)."));

    // The backend recovers while the 2 s wait is running, so the next automatic retry succeeds
    // without any click.
    backend->failure = nullptr;
    timers.advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(waitUntil([&] { return settled() && !screen->errorBanner()->isVisibleTo(screen); }));
    EXPECT_EQ(uploads(), 3);
    // Success resets the count, so a later failure would wait 1 s again.
    EXPECT_EQ(screen->errorState().failedAttempts(), 0);
    EXPECT_FALSE(screen->errorState().isRetryArmed());
}

TEST_F(SyncSettings, ManualSyncGivesUpAfterSixtySeconds) {
    createVault();
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    // The closed backend never answers, so only the screen's own limit can end the wait. The limit
    // runs on the manual timers and costs no real minute.
    backend->close();
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return sync->isSyncing(); }));
    // One millisecond short of the limit nothing may show. The next millisecond brings the banner.
    timers.advance(std::chrono::milliseconds(59999));
    drainEvents();
    EXPECT_FALSE(screen->errorBanner()->isVisibleTo(screen));
    timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return screen->errorBanner()->isVisibleTo(screen); }));
    EXPECT_EQ(test::childNamed<QLabel>(screen->errorBanner(), "syncErrorTitle")->text(),
              QStringLiteral("Zeitüberschreitung"));
    EXPECT_EQ(screen->errorState().errorMessage(),
              QStringLiteral("Synchronisation hat zu lange gedauert (60s). Bitte erneut versuchen."));
    // A timeout counts as a first failure and arms a retry like a lost connection.
    EXPECT_EQ(screen->errorState().armedWait(), std::chrono::seconds(1));
    // Giving up on the screen does not finish the run that hangs in the backend. It is released
    // and awaited here so that it does not reach into TearDown, where the services are destroyed.
    backend->open();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
}

// "Jetzt synchronisieren" names the cause of a failure: a certificate or pin that does not match
// and a session the server no longer takes are neither "offline" nor retried; no connection is.
TEST_F(SyncSettings, ManualSyncFailuresNameTheirCause) {
    createVault();
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    struct Case {
        std::exception_ptr failure;
        QString text;
        bool banner;  // offline: the banner with its retry; else a snackbar
    };
    // The third case is a cloud error without a given kind and shows the server's own words. Only
    // the last case expects the banner, so the same flag also says whether a retry is armed.
    const Case cases[] = {
        {std::make_exception_ptr(TlsException(QStringLiteral("pin"))),
         QStringLiteral("Sichere Verbindung abgelehnt: Das Zertifikat des Servers passt nicht. Bitte später erneut "
                        "versuchen oder die Netzwerk-Umgebung prüfen."),
         false},
        {std::make_exception_ptr(TandrelCloudException(QStringLiteral("Nicht autorisiert."), ErrorKind::denied)),
         QStringLiteral("Anmeldung abgelaufen. Bitte in den Sync-Einstellungen erneut anmelden."), false},
        {std::make_exception_ptr(
             TandrelCloudException(QStringLiteral("Server-Fehler. Bitte spaeter erneut versuchen."))),
         QStringLiteral("Server-Fehler. Bitte spaeter erneut versuchen."), false},
        {std::make_exception_ptr(SocketException(QStringLiteral("down"))),
         QStringLiteral("Keine Internetverbindung. Bitte Netzwerk pruefen."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Error state and snack bar are emptied before each case, so neither the wait nor the
        // checks can be met by what the previous case left behind.
        screen->errorState().clearSyncError();
        SnackbarHost::of(navigator)->hideCurrent();
        backend->failure = c.failure;
        pressSyncNow(screen);
        // Waits for the exact text, since the screen shows it a little after the service has
        // settled.
        ASSERT_TRUE(waitUntil([&] { return settled() && snackbarText() == c.text; }));
        EXPECT_EQ(screen->errorBanner()->isVisibleTo(screen), c.banner);
        EXPECT_EQ(screen->errorState().isRetryArmed(), c.banner);
    }
}

TEST_F(SyncSettings, OtherFailuresGoToTheSnackbarAndLaterDismissesTheBanner) {
    createVault();
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    // A failure before: the banner is up with an armed retry.
    backend->failure = std::make_exception_ptr(SocketException(QStringLiteral("down")));
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->errorState().isRetryArmed(); }));

    // A refused request is an `error` result, not a failure to retry: step through the
    // snackbar, and the banner goes.
    backend->failure = std::make_exception_ptr(TandrelCloudException(QStringLiteral("Zugriff verweigert.")));
    // The button retries at once. The timers are not moved here, so the run cannot come from the
    // armed automatic retry.
    test::childNamed<QPushButton>(screen->errorBanner(), "syncErrorRetryButton")->click();
    ASSERT_TRUE(waitUntil([&] { return settled() && !screen->errorBanner()->isVisibleTo(screen); }));
    // The outcome of the manual retry also takes away the wait armed before it; otherwise a
    // refused request would be sent again by itself.
    EXPECT_FALSE(screen->errorState().isRetryArmed());
    EXPECT_TRUE(waitUntil([&] { return snackbarText() == QStringLiteral("Zugriff verweigert."); }));

    // "Später" hides the banner, stops the retry and resets the count.
    backend->failure = std::make_exception_ptr(SocketException(QStringLiteral("down")));
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->errorState().isRetryArmed(); }));
    test::childNamed<QPushButton>(screen->errorBanner(), "syncErrorLaterButton")->click();
    // Checked without waiting: the click takes effect at once, with no task in between.
    EXPECT_FALSE(screen->errorBanner()->isVisibleTo(screen));
    EXPECT_FALSE(screen->errorState().isRetryArmed());
    EXPECT_EQ(screen->errorState().failedAttempts(), 0);
    const int before = uploads();
    // Longer than any retry wait. The backend would still fail and count the attempt, so an
    // unchanged number shows that no retry ran.
    timers.advance(std::chrono::milliseconds(60000));
    drainEvents();
    EXPECT_EQ(uploads(), before);
}

TEST_F(SyncSettings, RetryDoesNothingOnceTheScreenIsGone) {
    createVault();
    useFakeCloud();
    SyncSettingsScreen* screen = openScreen();
    backend->failure = std::make_exception_ptr(SocketException(QStringLiteral("down")));
    pressSyncNow(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->errorState().isRetryArmed(); }));
    // Popping removes the screen while its retry is armed, so the pointer must not be used from
    // here on. Draining lets its deletion finish.
    navigator->pop();
    drainEvents();
    const int before = uploads();
    // The timers belong to the fixture and outlive the screen. The vault is open and the cloud
    // connected, so a surviving retry would either reach the backend and be counted or call into a
    // deleted screen.
    timers.advance(std::chrono::milliseconds(60000));
    drainEvents();
    EXPECT_EQ(uploads(), before);
}
