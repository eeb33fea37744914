// The setup wizard's restore page: what it offers per connection state, its messages, the
// biometric offer after the unlock, and a restore end to end against the stand-in backend.

#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/ui/UrlLauncher.h"
#include "app/shell/frame/StartGate.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/SetupRestorePage.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/shell/unlock/VaultServiceAccess.h"
#include "app/sync/SyncService.h"
#include "app/sync/drives/DriveConfig.h"
#include "app/sync/screens/CloudAccountForm.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/shell/unlock/AccessScreenFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/StandInCloudConfig.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/sync/FakeSyncBackend.h"
#include "tools/cloud_standin/CloudBackend.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTest>

namespace lockmere::test {
namespace {

// This is the master password of the restored vaults; the end-to-end test uses a different one for
// the cloud account.
const QString kRestorePassword = QStringLiteral("korrekt-pferd-42");

// A browser that opens and never comes back.
class NoBrowser final : public UrlLauncher {
public:
    // Reporting success without any redirect leaves the sign-in waiting, which is the state the
    // cancel test needs.
    bool openExternal(const QUrl&) override { return true; }
};

// Fixture for the restore page with a fake vault but a real SyncService, whose backend is replaced
// by an in-memory drive. The usual order is to connect a drive, open the page through the wizard,
// and then call restore(). Results are read from the page's message, the fake's recorded calls and
// the protected store.
class RestorePageTest : public AccessScreenFixture {
protected:
    void SetUp() override {
        AccessScreenFixture::SetUp();
        // The vault folder points into a temporary directory before the service is made, so that
        // the tests stay away from a real vault folder.
        Environment::current().vaultFolder = folder.path() + QStringLiteral("/Lockmere");
        vault = new FakeVaultAccess;
        vault->setParent(root.get());
        // The wizard is for devices without a vault, so the fake starts uninitialized.
        vault->vaultState = VaultState::uninitialized;
        vault->password = kRestorePassword;
        sync = std::make_unique<SyncService>();
    }
    void TearDown() override {
        // The wizard holds a raw pointer to the sync service, so the fixture takes its own things
        // down first and the service goes last.
        AccessScreenFixture::TearDown();
        sync.reset();
    }

    // Goes through the welcome page as a user would and returns the page, which belongs to the
    // wizard. A drive connected before this call is already there when the page opens.
    SetupRestorePage* openRestorePage() {
        wizard = place(new SetupWizard(vault, &biometric));
        // The callback records taps on drive rows in place of a real sign-in, so a tap leaves the
        // connection state as it was.
        wizard->enableRestore(sync.get(), [this](SyncProvider provider) { driveTaps << provider; });
        drainEvents();  // the biometric probe
        test::childNamed<QPushButton>(wizard, "setupRestoreButton")->click();
        EXPECT_EQ(wizard->page(), SetupWizard::SetupPage::restore);
        return wizard->restorePage();
    }

    // A connected drive holding `count` vault files under "geheim".
    std::shared_ptr<FakeSyncBackend> connectedDrive(SyncProvider provider, int count) {
        // A count of 0 gives a drive that is connected but empty, which differs from having no
        // connection: the password section shows, yet there is nothing to restore.
        auto drive = std::make_shared<FakeSyncBackend>(provider);
        for (int i = 0; i < count; ++i) {
            // The ids run "default", "v1", "v2" for a count of 3. The first one has to match the
            // id that the key tests expect for the first vault.
            const QString id = i == 0 ? QStringLiteral("default") : QStringLiteral("v%1").arg(i);
            drive->files.insert(id, personalFile(QStringLiteral("geheim"), dataWithTitles({id})).serialize());
        }
        // The files are in place before the service gets the backend, so the drive is complete as
        // soon as it counts as connected.
        sync->useBackend(provider, drive);
        return drive;
    }

    // Returns right after the click. Only the refusal of an empty password can be checked at once;
    // other outcomes need a wait for isRestoring() to end or for the biometric dialog to open.
    void restore(SetupRestorePage* page, const QString& password) {
        test::childNamed<PasswordField>(page, "restorePassword")->setText(password);
        test::childNamed<ProgressButton>(page, "restoreButton")->click();
    }

    QTemporaryDir folder;
    FakeVaultAccess* vault = nullptr;
    BiometricKeyService biometric;
    std::unique_ptr<SyncService> sync;
    SetupWizard* wizard = nullptr;
    // Holds the providers in tap order, so one comparison shows both which rows asked for a
    // sign-in and which did not.
    QList<SyncProvider> driveTaps;
};

TEST_F(RestorePageTest, WithoutConnectionThereIsNoPasswordSection) {
    SetupRestorePage* page = openRestorePage();
    ASSERT_NE(page, nullptr);
    // isVisibleTo(page) tells whether the widget would show if the page did, so the check does not
    // depend on the root window being on screen.
    EXPECT_FALSE(test::childNamed<QWidget>(page, "restorePasswordSection")->isVisibleTo(page));
    EXPECT_FALSE(test::childNamed<QFrame>(page, "restoreError")->isVisibleTo(page));
    EXPECT_FALSE(test::childNamed<QWidget>(page, "restoreWaitingLine")->isVisibleTo(page));
    for (SyncProvider provider :
         {SyncProvider::dropbox, SyncProvider::gdrive, SyncProvider::onedrive, SyncProvider::tandrel})
        EXPECT_FALSE(page->isRowConnected(provider));

    // Going back needs no answer or connection and ends on the welcome page, from which the
    // restore page can be opened again.
    test::childNamed<QPushButton>(page, "restoreBackButton")->click();
    EXPECT_EQ(wizard->page(), SetupWizard::SetupPage::welcome);
}

TEST_F(RestorePageTest, OnlyTheConnectedRowIsMarkedAndTheOthersStillSignIn) {
    connectedDrive(SyncProvider::onedrive, 1);
    SetupRestorePage* page = openRestorePage();
    EXPECT_TRUE(page->isRowConnected(SyncProvider::onedrive));
    EXPECT_FALSE(page->isRowConnected(SyncProvider::dropbox));
    EXPECT_TRUE(test::childNamed<QWidget>(page, "restorePasswordSection")->isVisibleTo(page));
    EXPECT_EQ(test::childNamed<ProgressButton>(page, "restoreButton")->text(),
              QStringLiteral("Tresor wiederherstellen"));

    // Both rows are clicked, but the list may hold Dropbox alone: a tap on the connected row must
    // not start another sign-in.
    QTest::mouseClick(page->row(SyncProvider::onedrive), Qt::LeftButton);
    QTest::mouseClick(page->row(SyncProvider::dropbox), Qt::LeftButton);
    EXPECT_EQ(driveTaps, QList<SyncProvider>({SyncProvider::dropbox}));
}

// A drive sign-in that does not come back can be given up on the page.
TEST_F(RestorePageTest, APendingDriveSignInCanBeCancelled) {
    SetupRestorePage* page = openRestorePage();
    auto browser = std::make_shared<NoBrowser>();
    // The launcher and the app key are both set before connectDropbox() runs, since that call is
    // what opens the browser.
    Environment::current().urlLauncher = browser;
    DriveConfig drives = DriveConfig::defaults();
    drives.dropboxAppKey = QStringLiteral("app-key");
    Environment::current().part<DriveConfigReplacement>().config = drives;
    // The call comes back while the sign-in is still open. The page learns of it through events,
    // hence the drain before the waiting line is checked.
    runTask(sync->connectDropbox());
    drainEvents();
    ASSERT_TRUE(test::childNamed<QWidget>(page, "restoreWaitingLine")->isVisibleTo(page));
    ASSERT_TRUE(test::childNamed<QPushButton>(page, "restoreCancelLogin")->isVisibleTo(page));
    test::childNamed<QPushButton>(page, "restoreCancelLogin")->click();
    drainEvents();
    // Giving up has to clear three things together: the service's waiting state, the line on the
    // page, and any half-made switch of provider, which stays at local.
    EXPECT_FALSE(sync->isAwaitingOAuth());
    EXPECT_FALSE(test::childNamed<QWidget>(page, "restoreWaitingLine")->isVisibleTo(page));
    EXPECT_EQ(sync->activeProvider(), SyncProvider::local);
}

TEST_F(RestorePageTest, MessagesForAnEmptyPasswordAndAnEmptyCloud) {
    connectedDrive(SyncProvider::dropbox, 0);
    SetupRestorePage* page = openRestorePage();
    // This refusal comes straight from the click, so the message is read without waiting.
    restore(page, QString());
    EXPECT_EQ(page->errorMessage(), QStringLiteral("Bitte Master-Passwort eingeben."));
    EXPECT_EQ(test::childNamed<QLabel>(page, "restoreErrorText")->text(),
              QStringLiteral("Bitte Master-Passwort eingeben."));

    // Now the password passes the form and the drive turns out to be empty. The run ends with a
    // message and the button must be usable again for another try.
    restore(page, kRestorePassword);
    ASSERT_TRUE(waitUntil([&] { return !page->isRestoring(); }));
    EXPECT_EQ(page->errorMessage(), QStringLiteral("Kein Tresor in der Cloud gefunden."));
    EXPECT_TRUE(test::childNamed<ProgressButton>(page, "restoreButton")->isEnabled());
    // The local vault must stay untouched when the cloud holds nothing, so not even its first step
    // may be recorded.
    EXPECT_FALSE(vault->calls.contains(QStringLiteral("initialize")));
    // The field may either be emptied or keep what was typed; any other content fails.
    EXPECT_TRUE(test::childNamed<PasswordField>(page, "restorePassword")->text().isEmpty() ||
                test::childNamed<PasswordField>(page, "restorePassword")->text() == kRestorePassword);
}

TEST_F(RestorePageTest, WrongPasswordShowsTheVaultServicesMessage) {
    connectedDrive(SyncProvider::dropbox, 1);
    SetupRestorePage* page = openRestorePage();
    restore(page, QStringLiteral("falsch"));
    ASSERT_TRUE(waitUntil([&] { return !page->isRestoring(); }));
    EXPECT_EQ(page->errorMessage(), QStringLiteral("Falsches Master-Passwort."));
    // The exact list proves the order: the vault is initialized after the download, then unlocked
    // once with the typed password, and nothing follows the refusal.
    EXPECT_EQ(vault->calls, QStringList({"initialize", "unlockWithPassword:falsch"}));
    // A refused password is cleared from the field, so the user has to type it again.
    EXPECT_TRUE(test::childNamed<PasswordField>(page, "restorePassword")->text().isEmpty());
}

TEST_F(RestorePageTest, ThreeVaultsAreNamedInTheOfferAndNoStoresNothing) {
    // The text depends on the count: one vault is "den Tresor" without a number, while three put
    // "3 Tresore wiederhergestellt!" in front of the question.
    EXPECT_EQ(SetupRestorePage::biometricOfferText(1),
              QStringLiteral("Möchtest du den Tresor zukünftig mit Fingerabdruck oder Gesichtserkennung entsperren?"));
    connectedDrive(SyncProvider::gdrive, 3);
    vault->masterKey = 0x42;
    SetupRestorePage* page = openRestorePage();
    restore(page, kRestorePassword);
    // The offer follows the unlock, so the dialog must be open before its labels can be searched
    // and its button pressed.
    ASSERT_TRUE(waitUntil([] { return openDialogNamed(QStringLiteral("restoreBiometricDialog")) != nullptr; }));
    QDialog* dialog = openDialogNamed(QStringLiteral("restoreBiometricDialog"));
    bool found = false;
    // The whole label text is compared, line breaks included, so a wrong count or a missing
    // sentence fails.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        found = found || label->text() == QStringLiteral(
                                              "3 Tresore wiederhergestellt!\n\nMöchtest du zukünftig mit "
                                              "Fingerabdruck oder Gesichtserkennung entsperren?");
    EXPECT_TRUE(found);
    ASSERT_TRUE(answerDialog(QStringLiteral("restoreBiometricDialog"), QStringLiteral("Nein")));
    ASSERT_TRUE(waitUntil([&] { return !page->isRestoring(); }));
    // "Nein" must stop before the system prompt, so neither a key nor the enabled flag reaches the
    // store. It is a normal end and leaves no error message.
    EXPECT_TRUE(verification->prompts.isEmpty());
    EXPECT_FALSE(store->values.contains(BiometricKeyService::keysEntry()));
    EXPECT_FALSE(store->values.contains(BiometricKeyService::enabledEntry()));
    EXPECT_EQ(page->errorMessage(), std::nullopt);
}

TEST_F(RestorePageTest, YesStoresTheKeysOfTheUnlockedVaults) {
    connectedDrive(SyncProvider::gdrive, 2);
    vault->masterKey = 0x42;
    // The two vaults get different keys under the ids connectedDrive() gives out for a count of 2,
    // "default" and "v1".
    vault->unlockedKeys = {{QStringLiteral("default"), 0x42}, {QStringLiteral("v1"), 0x43}};
    // The prompt's answer is prepared before the restore starts, because "Ja" leads straight into
    // the verification.
    passPrompt();
    SetupRestorePage* page = openRestorePage();
    restore(page, kRestorePassword);
    ASSERT_TRUE(answerDialog(QStringLiteral("restoreBiometricDialog"), QStringLiteral("Ja")));
    ASSERT_TRUE(waitUntil([&] { return !page->isRestoring(); }));
    // One prompt covers both vaults; the user is not asked once per key.
    ASSERT_EQ(verification->prompts.size(), 1);
    EXPECT_EQ(verification->prompts.first().reason, QStringLiteral("Biometrie für Lockmere aktivieren"));
    EXPECT_EQ(store->values.value(BiometricKeyService::enabledEntry()), QStringLiteral("true"));
    const QString keys = store->values.value(BiometricKeyService::keysEntry());
    // The quotes belong to the searched text, so a longer id such as "v10" could not pass for
    // "v1".
    EXPECT_TRUE(keys.contains(QStringLiteral("\"default\"")) && keys.contains(QStringLiteral("\"v1\"")))
        << keys.toStdString();
}

// Screenshots of the welcome page and the restore page in both themes; not a check. Run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='RestorePageTest.DISABLED*'
TEST_F(RestorePageTest, DISABLED_Screenshots) {
    const QString dir = test::shotsDir();
    auto save = [&](const QString& name) {
        test::settleForShot();
        EXPECT_TRUE(root->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    };
    for (bool dark : {true, false}) {
        // The theme is applied before the wizard is built, so the new widgets start out in it.
        applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // The first pass ends connected to a drive. Without this step the second theme's picture
        // of the unconnected page would show a connection.
        runTask(sync->switchProvider(SyncProvider::local));
        SetupRestorePage* page = openRestorePage();
        // Opening the restore page is how the helper builds the wizard, so the welcome picture is
        // taken after stepping back and the restore picture after going forward again.
        test::childNamed<QPushButton>(page, "restoreBackButton")->click();
        save(QStringLiteral("setup-welcome") + suffix);
        test::childNamed<QPushButton>(wizard, "setupRestoreButton")->click();
        save(QStringLiteral("setup-restore") + suffix);
        // An empty drive makes the restore end with a message, so the run finishes without a
        // biometric dialog that would need an answer.
        connectedDrive(SyncProvider::dropbox, 0);
        drainEvents();
        restore(page, kRestorePassword);
        ASSERT_TRUE(waitUntil([&] { return !page->isRestoring(); }));
        save(QStringLiteral("setup-restore-connected") + suffix);
        // The wizard goes before the next pass builds its own, so the pictures never show two on
        // one root.
        delete wizard;
        wizard = nullptr;
    }
    // The theme applies to the whole application, so the dark one is put back after the light pass
    // for tests that run later in this process.
    applyAppTheme(buildDarkTheme());
}

// End to end: a device syncs two vaults to the stand-in; a fresh folder signs in, the wizard's
// restore page brings both back, unlocks them and offers biometrics while it is still shown
// (the gate switches to the home screen only after the offer).
class RestoreEndToEnd : public AccessScreenFixture {
protected:
    // The order matters: the server is made from the certificate, the backend attaches to the
    // server, and the port is read after start(). The client is then pointed at that port and
    // pinned to this certificate.
    void SetUp() override {
        AccessScreenFixture::SetUp();
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        backend = std::make_unique<standin::CloudBackend>(*server);
        ASSERT_TRUE(server->start());
        useStandInBackend(server->port(), identity.pin());
    }
    void TearDown() override {
        AccessScreenFixture::TearDown();
        // Each sync service holds the plain address of its vault, so both services go before the
        // vaults. The final drain handles events they left behind, while the server is still
        // alive.
        for (auto* sync : {&syncA, &syncB})
            sync->reset();
        for (auto* vault : {&vaultA, &vaultB})
            vault->reset();
        drainEvents();
    }

    std::unique_ptr<SyncService> makeSync(VaultService& vault, std::shared_ptr<MemoryProtectedStore> keys) {
        auto sync = std::make_unique<SyncService>();
        auto client = std::make_shared<TandrelCloudClient>(createPinnedHttpClient(), keys.get());
        // Retries follow each other without a pause, so a repeated request does not slow the test.
        client->setRetryDelay([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        sync->setCloudClient(client);
        sync->setVaultService(&vault);
        return sync;
    }

    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    std::unique_ptr<standin::CloudBackend> backend;
    // Two folders play two devices within one process. The environment is shared, so the test
    // switches it to a device's folder and store before creating that device's services.
    QTemporaryDir folderA;
    QTemporaryDir folderB;
    std::unique_ptr<VaultService> vaultA;
    std::unique_ptr<VaultService> vaultB;
    std::unique_ptr<SyncService> syncA;
    std::unique_ptr<SyncService> syncB;
    BiometricKeyService biometric;
};

TEST_F(RestoreEndToEnd, AFreshFolderGetsEveryVaultBackUnlocked) {
    // Device A: two vaults under one password, synced.
    auto storeA = std::make_shared<MemoryProtectedStore>();
    Environment::current().vaultFolder = folderA.path() + QStringLiteral("/Lockmere");
    Environment::current().protectedStore = storeA;
    vaultA = std::make_unique<VaultService>();
    // Both devices use the minimum parameters for new vaults, set before the first vault is
    // created, which keeps key derivation short.
    vaultA->setNewKdfParams(minimumKdf);
    syncA = makeSync(*vaultA, storeA);
    // The first vault exists before the account is registered and the second is created after it,
    // so both ways into the cloud are covered.
    runTask(vaultA->createFirstVault(kRestorePassword));
    // The account password differs from the master password. The first signs in to the cloud, the
    // second opens the vaults, and the restore below needs both.
    runTask(syncA->registerCloudAccount(QStringLiteral("anna@example.org"), QStringLiteral("konto-pw")));
    runTask(vaultA->createVault(QStringLiteral("Arbeit")));
    runTask(vaultA->addEntry(VaultEntry::create({.title = QStringLiteral("Mail")})));
    runTask(syncA->syncAfterUnlock());
    // Changes can queue another sync run, so the test waits for the queue to empty before it
    // counts the account's vaults on the server. Two must have arrived, or device B would have
    // nothing to prove.
    ASSERT_TRUE(waitUntil([&] { return !syncA->isRunQueued(); }));
    ASSERT_EQ(backend->state().vaults.first().size(), 2);

    // Device B: an empty folder; the gate shows the wizard.
    Environment::current().vaultFolder = folderB.path() + QStringLiteral("/Lockmere");
    // Device B gets the fixture's store, not device A's, so it starts without A's sign-in or keys.
    Environment::current().protectedStore = store;
    Environment::current().preferences = preferences;
    vaultB = std::make_unique<VaultService>();
    vaultB->setNewKdfParams(minimumKdf);
    syncB = makeSync(*vaultB, store);
    // With nothing in the folder the vault stays uninitialized, which is what makes the gate
    // choose the wizard.
    runTask(vaultB->initialize());
    ASSERT_EQ(vaultB->state(), VaultState::uninitialized);
    // The gate's first factory fills this in while the gate is being built. The gate decides how
    // long the wizard lives, so the pointer is not used after the switch to the home screen.
    SetupWizard* wizard = nullptr;
    auto* gate = place(new StartGate(
        *vaultB,
        {[&]() -> QWidget* {
             // The adapter has to exist before the wizard that takes it. It is then parented to
             // the wizard, so both go together when the gate drops the screen.
             auto* access = new VaultServiceAccess(vaultB.get());
             wizard = new SetupWizard(access, &biometric);
             access->setParent(wizard);
             // No tap callback is passed here, unlike in the page tests, because the own cloud
             // signs in on the page.
             wizard->enableRestore(syncB.get());
             return wizard;
         },
         [] { return new QLabel(QStringLiteral("unlock")); }, [] { return new QLabel(QStringLiteral("home")); }},
        {}));
    ASSERT_EQ(gate->shownScreen(), StartGate::Screen::setupWizard);
    drainEvents();
    test::childNamed<QPushButton>(wizard, "setupRestoreButton")->click();
    SetupRestorePage* page = wizard->restorePage();
    EXPECT_FALSE(test::childNamed<QWidget>(page, "restorePasswordSection")->isVisibleTo(page));

    // The own cloud signs in on the page itself, as the drives do; nothing else opens.
    ASSERT_FALSE(page->cloudForm()->isVisibleTo(page));
    QTest::mouseClick(page->row(SyncProvider::tandrel), Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(page->cloudForm()->isVisibleTo(page));
    EXPECT_TRUE(page->cloudForm()->isLoginMode());
    // Opening the form changes nothing yet: the provider stays local until the sign-in has
    // succeeded.
    EXPECT_EQ(syncB->activeProvider(), SyncProvider::local);
    page->cloudForm()->emailField()->setText(QStringLiteral("anna@example.org"));
    test::childNamed<QLineEdit>(page->cloudForm(), "cloudFormPassword")->setText(QStringLiteral("konto-pw"));
    test::childNamed<ProgressButton>(page->cloudForm(), "cloudFormSubmit")->click();
    ASSERT_TRUE(waitUntil([&] { return page->isRowConnected(SyncProvider::tandrel); }));
    // A successful sign-in alone does not leave the wizard. The form closes and the password
    // section takes over on the same page.
    EXPECT_EQ(gate->shownScreen(), StartGate::Screen::setupWizard);
    EXPECT_FALSE(page->cloudForm()->isVisibleTo(page));
    ASSERT_TRUE(test::childNamed<QWidget>(page, "restorePasswordSection")->isVisibleTo(page));

    // Prepared ahead, since accepting the offer leads to the verification prompt.
    passPrompt();
    test::childNamed<PasswordField>(page, "restorePassword")->setText(kRestorePassword);
    test::childNamed<ProgressButton>(page, "restoreButton")->click();
    // The limit is longer than elsewhere because this step runs real requests, decryption and key
    // derivation, not a fake.
    ASSERT_TRUE(waitUntil([] { return openDialogNamed(QStringLiteral("restoreBiometricDialog")) != nullptr; }, 20000));
    // Unlocked, yet the wizard is still on screen for the offer.
    EXPECT_TRUE(vaultB->isUnlockedWithData());
    EXPECT_EQ(gate->shownScreen(), StartGate::Screen::setupWizard);
    // The other vault is unlocked in the background. "Ja" stores the keys of the vaults open at
    // that moment, so answering earlier could leave out the one for "Arbeit".
    runTask(vaultB->waitForBackgroundUnlock());
    ASSERT_TRUE(answerDialog(QStringLiteral("restoreBiometricDialog"), QStringLiteral("Ja")));
    // The answer is what releases the gate, and the home screen follows once the offer is dealt
    // with.
    ASSERT_TRUE(waitUntil([&] { return gate->shownScreen() == StartGate::Screen::homeShell; }));

    QStringList names;
    for (const VaultRecord& record : vaultB->records())
        names << record.name;
    // createFirstVault() was given no name, so the first vault is called "Standard". Names and
    // order must survive the trip through the cloud.
    EXPECT_EQ(names, QStringList({"Standard", "Arbeit"}));
    // Two records but one session: the current vault is not counted in this list.
    EXPECT_EQ(vaultB->sessions().size(), 1u);  // the other vault is open as well
    EXPECT_EQ(store->values.value(BiometricKeyService::enabledEntry()), QStringLiteral("true"));
    const QString keys = store->values.value(BiometricKeyService::keysEntry());
    // Each restored vault must have its id in the stored keys, including the one unlocked in the
    // background.
    for (const VaultRecord& record : vaultB->records())
        EXPECT_TRUE(keys.contains(record.id)) << record.name.toStdString();
}

}  // namespace
}  // namespace lockmere::test
