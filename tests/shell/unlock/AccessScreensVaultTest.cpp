// The access screens against the real vault service (minimum key-derivation parameters), under
// a real start gate.

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/core/recovery/VaultRecovery.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/ScriptedUserVerification.h"
#include "app/shell/frame/StartGate.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/RecoveryCodeConfirmation.h"
#include "app/shell/unlock/RecoveryCodeView.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/shell/unlock/UnlockLockout.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/shell/unlock/VaultServiceAccess.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <concepts>

namespace lockmere::test {
namespace {

// The operations that reach the vault service after these screens (see VaultServiceAccess).
// Argon2id with the minimum parameters under the salt the service chose.
KeyDeriver minimumDeriver() {
    return [](QString password, KdfParams kdf) -> QCoro::Task<SecureBytes> {
        // The parameters arrive by value, so these overrides stay in the coroutine's own copy.
        // They apply on every call, so creating and later opening a vault use the same costs
        // whatever the caller passes in.
        kdf.memory = 16384;
        kdf.iterations = 1;
        kdf.parallelism = 1;
        co_return deriveKeyNow(password, kdf);
    };
}

// Adds a window and a scripted user verification to the vault service fixture, so that a test can
// type and click through the real screens and then check the service, the protected store and the
// vault file.
class AccessScreensVault : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        verification = std::make_shared<ScriptedUserVerification>();
        // With neither device support nor biometrics, the password is the only way in, and the
        // wizard goes from the confirmed recovery code straight to creating the vault, with no
        // biometrics step for the tests to answer.
        verification->deviceSupported = false;
        verification->biometricsCheckable = false;
        Environment::current().userVerification = verification;
        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        new QVBoxLayout(root.get());
        root->layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, because the gate inside it was
        // given the service by reference. Draining then runs whatever the destruction queued while
        // the base fixture is still in place.
        root.reset();
        drainEvents();
        VaultServiceTest::TearDown();
    }

    // A start gate over the real service with the real access screens; the home shell is a label.
    StartGate* makeGate() {
        // A QPointer becomes null if the service is deleted, so the access objects made from it
        // are not left with a dangling address.
        QPointer<VaultService> vault(service.get());
        // The gate may call the factories long after makeGate() has returned. They therefore
        // capture pointers to fixture members, which outlive the window, and no references to
        // locals.
        BiometricKeyService* bio = &biometric;
        Timers* lockoutTimers = &timers;
        auto* gate = new StartGate(*service,
                                   StartGate::Screens{[vault, bio]() -> QWidget* {
                                                          auto* access = new VaultServiceAccess(vault);
                                                          auto* wizard = new SetupWizard(access, bio);
                                                          // The wizard needs the access object in its
                                                          // constructor, so the access object is made first
                                                          // without a parent and is handed over afterwards;
                                                          // from then on it is deleted with its screen. The
                                                          // unlock factory does the same.
                                                          access->setParent(wizard);
                                                          return wizard;
                                                      },
                                                      [vault, bio, lockoutTimers]() -> QWidget* {
                                                          auto* access = new VaultServiceAccess(vault);
                                                          auto* screen =
                                                              new UnlockScreen(access, bio, nullptr, *lockoutTimers);
                                                          access->setParent(screen);
                                                          return screen;
                                                      },
                                                      [] { return new QLabel(QStringLiteral("HomeShell")); }},
                                   [] {});
        root->layout()->addWidget(gate);
        root->show();
        drainEvents();
        return gate;
    }

    QString snackbarText() const {
        SnackbarHost* host = SnackbarHost::of(root.get());
        return host && host->isShowing() ? host->currentText() : QString();
    }

    std::shared_ptr<ScriptedUserVerification> verification;
    BiometricKeyService biometric;
    ManualTimers timers;  // the lockout countdown never runs by itself
    // Declared last, so it is destroyed before the timers and the biometric service that its
    // screens point to.
    std::unique_ptr<QWidget> root;
};

TEST_F(AccessScreensVault, AWrongPasswordKeepsTheSameScreenAndTheRightOneOpensTheHomeShell) {
    // The file opens with the password "pa", which the test types in its second attempt.
    installVaults({{makeRecord("a", true), personalFile("pa", dataWithTitles({"A"}))}});
    runTask(service->initialize());
    StartGate* gate = makeGate();
    auto* screen = qobject_cast<UnlockScreen*>(gate->currentScreen());
    ASSERT_NE(screen, nullptr);
    // The screen prepares itself asynchronously, so nothing is typed before it reports that it is
    // ready.
    ASSERT_TRUE(waitUntil([&] { return screen->isPrepared(); }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("accessSubtitle"))->text(), "Tresor a");

    test::childNamed<PasswordField>(screen, "unlockPassword")->setText(QStringLiteral("falsch"));
    QTest::keyClick(test::childNamed<PasswordField>(screen, "unlockPassword"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    drainEvents();
    // Comparing the pointers shows that the gate kept this very screen and did not replace it with
    // a new unlock screen, which would have lost the error message.
    EXPECT_EQ(gate->currentScreen(), screen);
    EXPECT_EQ(screen->errorMessage(), "Falsches Master-Passwort.");
    // The counter is kept as text in protected storage: one wrong attempt gives "1", and the
    // successful unlock below removes the entry instead of setting it to "0".
    EXPECT_EQ(protectedStore->values.value(UnlockLockout::failedAttemptsKey()), "1");

    test::childNamed<PasswordField>(screen, "unlockPassword")->setText(QStringLiteral("pa"));
    QTest::keyClick(test::childNamed<PasswordField>(screen, "unlockPassword"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gate->shownScreen() == StartGate::Screen::homeShell; }));
    EXPECT_TRUE(service->isUnlockedWithData());
    // The gate can show the home shell before the counter has been removed, so the removal is
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return !protectedStore->values.contains(UnlockLockout::failedAttemptsKey()); }));
}

// Fault mended: a failed creation of the first vault must not hand the user to an unlock screen
// for a vault file that does not exist; the wizard stays, with its message.
TEST_F(AccessScreensVault, AFailedFirstVaultCreationStaysInTheWizard) {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is therefore kept in the task and raised where the service awaits it, not at the
    // call itself.
    service->setKeyDeriver([](QString, KdfParams) -> QCoro::Task<SecureBytes> {
        throw KeyDerivationException(QStringLiteral("Kein Speicher"), KeyDerivationErrorReason::outOfMemory);
        co_return SecureBytes();
    });
    // No vault was installed, so the service stays uninitialized and the gate opens with the
    // wizard.
    runTask(service->initialize());
    ASSERT_EQ(service->state(), VaultState::uninitialized);
    StartGate* gate = makeGate();
    auto* wizard = qobject_cast<SetupWizard*>(gate->currentScreen());
    ASSERT_NE(wizard, nullptr);
    test::childNamed<QPushButton>(wizard, "setupCreateNewButton")->click();
    test::childNamed<PasswordField>(wizard, "setupPassword")->setText(QStringLiteral("zwoelf-zeichen"));
    test::childNamed<PasswordField>(wizard, "setupConfirmation")->setText(QStringLiteral("zwoelf-zeichen"));
    test::childNamed<QPushButton>(wizard, "setupPasswordNext")->click();
    wizard->activateRecoveryButton()->click();
    // The code exists only once recovery has been activated, so the click above must come before
    // this dereference.
    const QString code = *wizard->recoveryCode();
    wizard->codeSavedBox()->setChecked(true);
    RecoveryCodeConfirmation* confirmation = wizard->confirmation();
    const QStringList words = RecoveryCodeView::wordsOf(code);
    // The confirmation asks for three words by their zero-based position in the code. If
    // askedPositions() were 0, 4 and 7, the three fields would get words.at(0), words.at(4) and
    // words.at(7).
    for (int i = 0; i < 3; ++i)
        confirmation->fields().at(i)->setText(words.at(confirmation->askedPositions().at(i)));
    confirmation->confirmButton()->click();

    ASSERT_TRUE(waitUntil([&] { return !snackbarText().isEmpty(); }));
    // Lets a late change of screen happen before the checks, so that they do not pass merely
    // because they ran too early.
    drainEvents();
    EXPECT_EQ(snackbarText(), "Fehler beim Erstellen des Tresors.");
    EXPECT_EQ(gate->currentScreen(), wizard);
    EXPECT_EQ(gate->shownScreen(), StartGate::Screen::setupWizard);
    EXPECT_EQ(service->state(), VaultState::uninitialized);
    // Without a file and with the state unchanged, there is nothing an unlock screen could open;
    // the wizard is back at its password page for another try.
    EXPECT_FALSE(vaultFileExists(defaultVaultFilePath()));
    EXPECT_EQ(wizard->page(), SetupWizard::SetupPage::masterPassword);
}

// Fault mended (with the vault service's part): the code confirmed in the wizard still resets
// the password after the first entry was saved into the new vault.
TEST_F(AccessScreensVault, TheCodeConfirmedInTheWizardStillWorksAfterTheFirstEntryIsSaved) {
    // Set before anything derives a key, so that creating the vault and resetting its password
    // both run at the low cost.
    service->setKeyDeriver(minimumDeriver());
    runTask(service->initialize());
    StartGate* gate = makeGate();
    auto* wizard = qobject_cast<SetupWizard*>(gate->currentScreen());
    ASSERT_NE(wizard, nullptr);
    test::childNamed<QPushButton>(wizard, "setupCreateNewButton")->click();
    test::childNamed<PasswordField>(wizard, "setupPassword")->setText(QStringLiteral("zwoelf-zeichen"));
    test::childNamed<PasswordField>(wizard, "setupConfirmation")->setText(QStringLiteral("zwoelf-zeichen"));
    test::childNamed<QPushButton>(wizard, "setupPasswordNext")->click();
    wizard->activateRecoveryButton()->click();
    const QString code = *wizard->recoveryCode();
    wizard->codeSavedBox()->setChecked(true);
    RecoveryCodeConfirmation* confirmation = wizard->confirmation();
    const QStringList words = RecoveryCodeView::wordsOf(code);
    for (int i = 0; i < 3; ++i)
        confirmation->fields().at(i)->setText(words.at(confirmation->askedPositions().at(i)));
    confirmation->confirmButton()->click();
    // Creating the vault derives real keys, unlike in the failure test, so this wait has a
    // generous limit of 20 seconds.
    ASSERT_TRUE(waitUntil([&] { return gate->shownScreen() == StartGate::Screen::homeShell; }, 20000));
    runTask(service->addEntry(VaultEntry::create({.title = QStringLiteral("Erster")})));
    // The temporary VaultRecovery lives until the end of the full expression, so it is still there
    // while runTask() drives its coroutine to the end.
    const int reset =
        runTask(VaultRecovery(*service).resetPasswordWithRecoveryCode(code, QStringLiteral("ganz-neues-passwort")));
    // The wizard created a single vault, so one reset is the full count.
    EXPECT_EQ(reset, 1);
}

}  // namespace
}  // namespace lockmere::test
