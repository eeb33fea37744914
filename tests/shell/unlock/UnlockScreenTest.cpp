/*
 * Runs the unlock screen against a fake vault, scripted biometric prompts and the fixture's key
 * store and timers. Each test arranges the stored values and the vault's behaviour first, because
 * opening the screen already restores the lockout and may start a prompt. A submitted password
 * then goes from the field to the vault, and its outcome comes back as message, shake, count and
 * stored keys. Attempts and key refreshes run asynchronously and can outlive the screen, so the
 * tests wait on isBusy(), on a counter or on the store before they check.
 */
#include "app/shell/unlock/AccessHeader.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/widgets/BusyButton.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "tests/shell/unlock/AccessScreenFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLabel>
#include <QTest>

namespace lockmere::test {
namespace {

class UnlockScreenTest : public AccessScreenFixture {
protected:
    void SetUp() override {
        // The base class goes first, since the vault is given to its root widget below.
        AccessScreenFixture::SetUp();
        vault = new FakeVaultAccess;
        // Owned by root and not by the screen, so the vault is still there when a test deletes the
        // screen in the middle of an attempt.
        vault->setParent(root.get());
        VaultRecord current;
        // The biometric tests rely on these ids: a stored key fits the current vault only under
        // "a", and "user-1" is the member id expected when the legacy key is used.
        current.id = QStringLiteral("a");
        current.name = QStringLiteral("Privat");
        current.createdAt = QDateTime::currentDateTime();
        current.userId = QStringLiteral("user-1");
        vault->record = current;
    }

public:
    // Returns only once the screen is prepared, so the restored count and the biometric state can
    // be read at once. Whatever the opening is to find, such as stored values, keys or prompt
    // answers, has to be set before the call.
    UnlockScreen* openScreen() {
        screen = place(new UnlockScreen(vault, &biometric, nullptr, timers));
        // A shake of 60 s can't run out while a test waits for the attempt to end, so isShaking()
        // still tells whether one was started.
        screen->setShakeDurationForTesting(60'000);
        EXPECT_TRUE(waitUntil([&] { return screen->isPrepared(); }));
        return screen;
    }

    // Drains the events but doesn't wait for the attempt to finish. Callers that need the outcome
    // wait for isBusy() to turn false, and a test with a closed gate finds the screen still busy
    // here.
    void typeAndSubmit(const QString& password) {
        test::childNamed<PasswordField>(screen, "unlockPassword")->setText(password);
        QTest::keyClick(test::childNamed<PasswordField>(screen, "unlockPassword"), Qt::Key_Return);
        drainEvents();
    }

    // Counts the calls that reached the vault, so a submission stopped by the screen itself
    // doesn't show up.
    int unlockCalls() const { return static_cast<int>(vault->calls.filter("unlockWithPassword").size()); }

    FakeVaultAccess* vault = nullptr;
    BiometricKeyService biometric;
    UnlockScreen* screen = nullptr;
};

TEST_F(UnlockScreenTest, AnEmptyFieldCountsNothingWritesNothingAndDoesNotShake) {
    openScreen();
    // Taken after the opening, so that only writes caused by the empty submission would change it.
    const int writes = store->writes;
    typeAndSubmit(QString());
    EXPECT_EQ(screen->errorMessage(), "Bitte Master-Passwort eingeben");
    EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), "Bitte Master-Passwort eingeben");
    EXPECT_EQ(unlockCalls(), 0);
    EXPECT_EQ(screen->lockout().failedAttempts(), 0);
    EXPECT_FALSE(screen->isShaking());
    EXPECT_EQ(store->writes, writes);
}

TEST_F(UnlockScreenTest, WrongPasswordsShowTheServiceMessageUntilTheFifthLocksOut) {
    openScreen();
    // Stays one below the limit: after each of the four failures the button is enabled again and
    // the message is the vault's own, not the lockout's.
    for (int i = 1; i <= 4; ++i) {
        typeAndSubmit(QStringLiteral("falsch"));
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), "Falsches Master-Passwort.");
        EXPECT_TRUE(test::childNamed<PasswordField>(screen, "unlockPassword")->text().isEmpty());
        EXPECT_TRUE(screen->isShaking());
        EXPECT_TRUE(test::childNamed<BusyButton>(screen, "unlockButton")->isEnabled());
    }
    EXPECT_EQ(store->values.value(UnlockLockout::failedAttemptsKey()), "4");

    typeAndSubmit(QStringLiteral("falsch"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(screen->lockout().lockoutUntilMs(), nowMs + 30'000);
    EXPECT_EQ(UnlockScreen::lockoutText(30), "Zu viele Fehlversuche. Bitte 30s warten.");
    EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), UnlockScreen::lockoutText(30));
    EXPECT_FALSE(test::childNamed<BusyButton>(screen, "unlockButton")->isEnabled());
    timers.advance(std::chrono::seconds(1));
    EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), UnlockScreen::lockoutText(29));

    // Enter does nothing during the lockout, not even with the right password.
    typeAndSubmit(vault->password);
    // Four attempts in the loop and the fifth that locked make 5. The right password typed since
    // then never got to the vault.
    EXPECT_EQ(unlockCalls(), 5);
    EXPECT_FALSE(screen->isBusy());

    // The line counts down and disappears; the next failure locks for 60 s.
    timers.advance(std::chrono::seconds(28));
    // 1 s and 28 s of the 30 have passed, so one is left.
    EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), UnlockScreen::lockoutText(1));
    timers.advance(std::chrono::seconds(1));
    ASSERT_FALSE(screen->lockout().isLockedOut());
    EXPECT_TRUE(test::childNamed<QLabel>(screen, "unlockMessage")->isHidden());
    EXPECT_TRUE(test::childNamed<BusyButton>(screen, "unlockButton")->isEnabled());
    // The count survived the end of the lockout, so this is the sixth failure and the length
    // doubles.
    typeAndSubmit(QStringLiteral("falsch"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(screen->lockout().lockoutUntilMs(), nowMs + 60'000);
    EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), UnlockScreen::lockoutText(60));
}

TEST_F(UnlockScreenTest, AnErrorOtherThanTheServicesGetsTheFixedText) {
    openScreen();
    // A plain runtime_error is not a VaultServiceException, so its text must not reach the user.
    // The attempt is counted all the same.
    vault->failure = std::make_exception_ptr(std::runtime_error("disk on fire"));
    typeAndSubmit(QStringLiteral("irgendwas"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(screen->errorMessage(), "Entsperren fehlgeschlagen. Bitte erneut versuchen.");
    EXPECT_EQ(screen->lockout().failedAttempts(), 1);
}

TEST_F(UnlockScreenTest, SuccessAfterFailuresClearsTheCountAndBothKeys) {
    // Three failures and an end that passed 5 s ago: the count is restored, but the screen opens
    // unlocked and takes the password.
    store->values[UnlockLockout::failedAttemptsKey()] = "3";
    store->values[UnlockLockout::lockoutUntilKey()] =
        QDateTime::fromMSecsSinceEpoch(nowMs - 5'000).toString(Qt::ISODate);
    openScreen();
    EXPECT_EQ(screen->lockout().failedAttempts(), 3);
    typeAndSubmit(vault->password);
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    // Lets deletions that are still pending reach the store before it is read.
    drainEvents();
    EXPECT_EQ(screen->lockout().failedAttempts(), 0);
    EXPECT_FALSE(store->values.contains(UnlockLockout::failedAttemptsKey()));
    EXPECT_FALSE(store->values.contains(UnlockLockout::lockoutUntilKey()));
    EXPECT_FALSE(screen->errorMessage());
}

// Fault mended: an attempt that fails after the screen went away is still counted and saved,
// so closing and reopening the screen mid-attempt is no way around the lockout.
TEST_F(UnlockScreenTest, AnAttemptEndingAfterTheScreenWentAwayIsStillCountedAndSaved) {
    // With four failures stored, the one held at the gate is the fifth, so its late end must also
    // write a lockout of 30 s.
    store->values[UnlockLockout::failedAttemptsKey()] = "4";
    openScreen();
    // The gate holds the attempt inside the vault, which gives the test a moment to delete the
    // screen while the result is still open.
    Gate gate;
    vault->gate = &gate;
    typeAndSubmit(QStringLiteral("falsch"));
    ASSERT_TRUE(screen->isBusy());
    delete screen;
    screen = nullptr;
    gate.open();
    // There is no screen left to ask, so the store is the only place where the counted failure can
    // be seen.
    ASSERT_TRUE(waitUntil([&] { return store->values.value(UnlockLockout::failedAttemptsKey()) == "5"; }));
    drainEvents();
    EXPECT_EQ(store->values.value(UnlockLockout::lockoutUntilKey()),
              QDateTime::fromMSecsSinceEpoch(nowMs + 30'000).toString(Qt::ISODateWithMs));

    // The next screen starts locked.
    vault->gate = nullptr;
    // A new screen knows nothing of the old one; it can be locked only through what the late
    // failure saved.
    openScreen();
    EXPECT_TRUE(screen->lockout().isLockedOut());
    EXPECT_FALSE(test::childNamed<BusyButton>(screen, "unlockButton")->isEnabled());
}

TEST_F(UnlockScreenTest, ARestartDuringALockoutResumesItAndBlocksTheBiometricStart) {
    store->values[UnlockLockout::failedAttemptsKey()] = "5";
    store->values[UnlockLockout::lockoutUntilKey()] =
        QDateTime::fromMSecsSinceEpoch(nowMs + 20'000).toString(Qt::ISODateWithMs);
    // Biometrics are on and the prompt would succeed, so the lockout alone explains why no prompt
    // appears.
    enableBiometrics();
    passPrompt();
    openScreen();
    EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), "Zu viele Fehlversuche. Bitte 20s warten.");
    EXPECT_TRUE(screen->biometricEnabled());
    EXPECT_TRUE(verification->prompts.isEmpty());

    // The biometric button does nothing while the lockout runs.
    test::childNamed<QPushButton>(screen, "biometricUnlockButton")->click();
    drainEvents();
    EXPECT_TRUE(verification->prompts.isEmpty());
    // The filter is just the beginning of the name, so a call to unlockWithPassword would be
    // caught as well.
    EXPECT_TRUE(vault->calls.filter("unlockWith").isEmpty());
}

// Typing goes into the field without a click: when the screen opens, when the window comes back
// from the tray, after a failed attempt and when a lockout ends (the user had clicked the button,
// which took the focus).
TEST_F(UnlockScreenTest, TheFieldHasTheFocusWheneverTheUserIsToType) {
    // One more failure locks, so a single attempt covers both the focus after a failure and the
    // focus after the lockout.
    store->values[UnlockLockout::failedAttemptsKey()] = "4";
    openScreen();
    // Asks the window for its focus widget instead of calling hasFocus() on the field, which would
    // also need the window to be active.
    auto focused = [&] { return root->focusWidget() == test::childNamed<PasswordField>(screen, "unlockPassword"); };
    EXPECT_TRUE(focused()) << "opened";

    test::childNamed<QPushButton>(screen, "forgotPasswordButton")->setFocus();
    root->hide();
    drainEvents();
    root->show();
    drainEvents();
    EXPECT_TRUE(focused()) << "restored";

    // Moves the focus away first, otherwise the field would have kept it and the check below would
    // prove nothing.
    test::childNamed<BusyButton>(screen, "unlockButton")->setFocus();
    ASSERT_FALSE(focused());
    typeAndSubmit(QStringLiteral("falsch"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    ASSERT_TRUE(screen->lockout().isLockedOut());
    EXPECT_TRUE(focused()) << "failed";

    test::childNamed<QPushButton>(screen, "forgotPasswordButton")->setFocus();
    ASSERT_FALSE(focused());
    timers.advance(std::chrono::seconds(30));
    ASSERT_FALSE(screen->lockout().isLockedOut());
    EXPECT_TRUE(focused()) << "lockout over";
}

TEST_F(UnlockScreenTest, TheHeaderNamesTheCurrentVaultOrStandardAndTheServiceErrorIsShown) {
    // Set before opening: the error comes from the vault, not from an attempt on this screen.
    vault->error = QStringLiteral("Hintergrund-Unlock: kaputt");
    openScreen();
    EXPECT_EQ(test::childNamed<AccessHeader>(screen, "unlockHeader")->subtitleLabel()->text(), "Privat");
    EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), "Hintergrund-Unlock: kaputt");
    // Without a current vault the header falls back to "Standard". The open screen picks this up
    // from the notification and needn't be built again.
    vault->record.reset();
    vault->notify();
    EXPECT_EQ(test::childNamed<AccessHeader>(screen, "unlockHeader")->subtitleLabel()->text(), "Standard");
}

TEST_F(UnlockScreenTest, TheEyeButtonFlipsTheObscuring) {
    openScreen();
    PasswordField* field = test::childNamed<PasswordField>(screen, "unlockPassword");
    // The tooltip names what the next click does, so it changes together with the echo mode.
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->eyeAction()->toolTip(), "Passwort anzeigen");
    field->eyeAction()->trigger();
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field->eyeAction()->toolTip(), "Passwort verbergen");
}

TEST_F(UnlockScreenTest, ForgotPasswordPushesItsPage) {
    Navigator navigator;
    // Makes a page for this one route only, so a depth of 2 means the unlock screen with the
    // requested page on top.
    navigator.setRouteGenerator([](const RouteSettings& settings) -> QWidget* {
        if (settings.name == QLatin1String("/forgot-password"))
            return new Page(QString());
        return nullptr;
    });
    screen = new UnlockScreen(vault, &biometric, nullptr, timers);
    navigator.push(screen);
    rootLayout->addWidget(&navigator);
    root->show();
    test::childNamed<QPushButton>(screen, "forgotPasswordButton")->click();
    EXPECT_EQ(navigator.depth(), 2);
    // Adding the navigator to the layout made root its parent. As it is a local object, it is
    // taken out and detached again before it goes out of scope.
    rootLayout->removeWidget(&navigator);
    navigator.setParent(nullptr);
}

// --- Biometric unlock ---

TEST_F(UnlockScreenTest, BiometricsOffMeansNoButtonAndNoPrompt) {
    openScreen();
    EXPECT_FALSE(screen->biometricEnabled());
    // isHidden() reads the widget's own state, so the result doesn't depend on whether the window
    // around it is shown.
    EXPECT_TRUE(test::childNamed<QPushButton>(screen, "biometricUnlockButton")->isHidden());
    EXPECT_TRUE(verification->prompts.isEmpty());
}

TEST_F(UnlockScreenTest, ThePromptStartsByItselfAndUnlocksWithTheKeyMapWithoutTouchingTheCount) {
    enableBiometrics();
    store->values[UnlockLockout::failedAttemptsKey()] = "2";
    // Keys for two vaults are stored to show that the whole map goes to the vault service, not
    // just the entry of the current vault "a".
    runTask(BiometricKeyService::storeKeys([] {
        BiometricKeyService::KeyMap keys;
        keys.emplace(QStringLiteral("a"), filledKey(0xA1));
        keys.emplace(QStringLiteral("b"), filledKey(0xB2));
        return keys;
    }()));
    // Has to come before openScreen(), since the prompt starts without a click.
    passPrompt();
    openScreen();
    ASSERT_TRUE(waitUntil([&] { return !vault->storedKeyUnlocks.empty(); }));
    EXPECT_EQ(verification->prompts.size(), 1);
    EXPECT_FALSE(test::childNamed<QPushButton>(screen, "biometricUnlockButton")->isHidden());
    const auto& keys = vault->storedKeyUnlocks.front();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at("a"), QByteArray(32, char(0xA1)));
    drainEvents();
    // A biometric unlock leaves the count alone in both directions: the 2 is neither raised nor
    // cleared, in memory or in the store. Only a password success resets it.
    EXPECT_EQ(screen->lockout().failedAttempts(), 2);
    EXPECT_EQ(store->values.value(UnlockLockout::failedAttemptsKey()), "2");
}

TEST_F(UnlockScreenTest, OnlyTheLegacyKeyOpensTheCurrentVaultWithItsMemberId) {
    enableBiometrics();
    // A single Base64 key with no key map beside it. The screen then opens the current vault
    // directly with the decoded 32 bytes and the member id from its record.
    store->values[BiometricKeyService::legacyKeyEntry()] = QString::fromLatin1(QByteArray(32, char(0x33)).toBase64());
    passPrompt();
    openScreen();
    ASSERT_TRUE(waitUntil([&] { return !vault->keyOpens.isEmpty(); }));
    EXPECT_EQ(vault->keyOpens.front().first, QByteArray(32, char(0x33)));
    EXPECT_EQ(vault->keyOpens.front().second, "user-1");
}

TEST_F(UnlockScreenTest, BiometricMessages) {
    struct Case {
        const char* name;
        // The lambdas get the fixture as UnlockScreenTest&, so the members they use must be
        // public. A test class derives from the fixture, and C++ doesn't let it reach protected
        // members through a reference to the base type.
        std::function<void(UnlockScreenTest&)> arrange;
        QString message;
        bool shakes;
    };
    const Case cases[] = {
        {"no key for the current vault",
         [](UnlockScreenTest& t) {
             // The map is not empty but has no entry for the current vault "a", so even a passed
             // prompt has no key to use.
             BiometricKeyService::KeyMap keys;
             keys.emplace(QStringLiteral("b"), filledKey(0xB2));
             keys.emplace(QStringLiteral("c"), filledKey(0xC3));
             runTask(BiometricKeyService::storeKeys(std::move(keys)));
             t.passPrompt();
         },
         "Kein Biometrie-Schlüssel für diesen Tresor. Bitte mit Passwort entsperren.", false},
        {"the prompt raises an error",
         [](UnlockScreenTest& t) {
             // The error's own text, "LockedOut", is not shown; the user gets the fixed sentence
             // instead.
             t.verification->script.push_back(VerificationResult::failed(QStringLiteral("LockedOut")));
         },
         "Biometrie fehlgeschlagen. Bitte Passwort eingeben.", false},
        {"the stored key is outdated",
         [](UnlockScreenTest& t) {
             BiometricKeyService::KeyMap keys;
             keys.emplace(QStringLiteral("a"), filledKey(0xA1));
             runTask(BiometricKeyService::storeKeys(std::move(keys)));
             t.passPrompt();
             // The prompt passes and the vault refuses the key. The text of a
             // VaultServiceException is shown as it is, and this is the one case of the three that
             // shakes.
             t.vault->failure = std::make_exception_ptr(
                 VaultServiceException(QStringLiteral("Gespeicherter Schlüssel ist ungültig.")));
         },
         "Gespeicherter Schlüssel ist ungültig.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values and prompt answers of the case before would leak into the next one.
        // vault->failure is not reset here, so the case that sets it stands last.
        store->values.clear();
        verification->script.clear();
        enableBiometrics();
        c.arrange(*this);
        openScreen();
        ASSERT_TRUE(waitUntil([&] { return screen->errorMessage().has_value(); }));
        EXPECT_EQ(test::childNamed<QLabel>(screen, "unlockMessage")->text(), c.message);
        EXPECT_EQ(screen->isShaking(), c.shakes);
        // Only wrong passwords lead towards the lockout; a failed biometric attempt costs nothing,
        // whatever the reason.
        EXPECT_EQ(screen->lockout().failedAttempts(), 0);
        // The next round opens its own screen, and the old one must not be there to start a prompt
        // or answer the lookups.
        delete screen;
        screen = nullptr;
    }
}

TEST_F(UnlockScreenTest, ACancelledPromptSaysNothing) {
    enableBiometrics();
    verification->otherwise = VerificationResult::cancelled();
    openScreen();
    ASSERT_TRUE(waitUntil([&] { return verification->prompts.size() == 1; }));
    drainEvents();
    // Cancelling is the user's choice and no failure, so the password field stays usable and no
    // message appears.
    EXPECT_FALSE(screen->errorMessage());
    EXPECT_TRUE(test::childNamed<PasswordField>(screen, "unlockPassword")->isEnabled());
}

TEST_F(UnlockScreenTest, TheAutomaticPromptWaitsForTheWindowToBeShown) {
    enableBiometrics();
    passPrompt();
    // Built by hand instead of through openScreen(), so the test decides when the window is shown.
    screen = new UnlockScreen(vault, &biometric, nullptr, timers);
    rootLayout->addWidget(screen);  // the window stays hidden (started minimised to the tray)
    // Waiting for the preparation first rules out that the prompt is missing merely because the
    // screen wasn't ready yet.
    ASSERT_TRUE(waitUntil([&] { return screen->isPrepared(); }));
    drainEvents();
    EXPECT_TRUE(verification->prompts.isEmpty());
    // Nothing but the showing happens between the two checks, so it is what releases the prompt.
    root->show();
    EXPECT_TRUE(waitUntil([&] { return verification->prompts.size() == 1; }));
}

// --- Key refresh after a password unlock ---

// Fault mended: the refresh runs although the start gate replaces the screen right after the
// unlock; a vault that stays locked keeps its stored key.
TEST_F(UnlockScreenTest, TheKeyRefreshRunsAfterTheScreenIsGoneAndKeepsLockedVaultsKeys) {
    enableBiometrics();
    // The opening starts a prompt here too; cancelling it leaves the unlock to the password.
    verification->otherwise = VerificationResult::cancelled();
    BiometricKeyService::KeyMap old;
    // Vault "c" is absent from the unlocked keys below. The refresh has to merge "a" and "b" into
    // the stored map; writing only the unlocked ones would lose "c".
    old.emplace(QStringLiteral("c"), filledKey(0xCC));
    runTask(BiometricKeyService::storeKeys(std::move(old)));
    vault->unlockedKeys = {{"a", 0xA1}, {"b", 0xB2}};
    openScreen();
    Gate gate;
    vault->gate = &gate;
    typeAndSubmit(vault->password);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    delete screen;  // what the start gate does on the unlock
    screen = nullptr;
    // "b" was not in the map before, so its appearance shows that the refresh has written. The
    // screen is already deleted by then.
    ASSERT_TRUE(waitUntil([&] { return store->values.value(BiometricKeyService::keysEntry()).contains("\"b\""); }));
    const QString stored = store->values.value(BiometricKeyService::keysEntry());
    EXPECT_TRUE(stored.contains("\"a\""));
    EXPECT_TRUE(stored.contains("\"c\""));
}

TEST_F(UnlockScreenTest, ThreeFailedRefreshesRaiseTheBannerAndASuccessfulOneHidesIt) {
    openScreen();
    vault->unlockedKeys = {{"a", 0xA1}};
    // Reading the biometric state fails: each refresh fails, the unlocks themselves do not.
    for (int i = 1; i <= 3; ++i) {
        // enableBiometrics() has to get its values into the store, so the failure is set after it
        // and before the unlock.
        store->failWith = QString();
        enableBiometrics();
        store->failWith = QStringLiteral("secret service gone");
        typeAndSubmit(vault->password);
        // The refresh goes on after the unlock itself, so the test waits for its failure counter
        // and not for isBusy(). The banner stays hidden at 1 and 2 and appears at 3.
        ASSERT_TRUE(waitUntil([&] { return screen->backgroundKeyFailures() == i; })) << i;
        EXPECT_EQ(test::childNamed<QWidget>(screen, "bioBgWarningBanner")->isHidden(), i < 3);
    }
    EXPECT_EQ(test::childNamed<QWidget>(screen, "bioBgWarningBanner")->objectName(), "bioBgWarningBanner");
    EXPECT_EQ(screen->backgroundKeyWarning(),
              "Biometrische Schlüssel für weitere Tresore konnten nicht aktualisiert werden. Bitte einmal mit "
              "Passwort entsperren oder Biometrie in den Einstellungen neu einrichten.");
    store->failWith = QString();
    // One successful refresh sets the counter from 3 straight back to 0, so the banner needs three
    // new failures in a row to return.
    typeAndSubmit(vault->password);
    ASSERT_TRUE(waitUntil([&] { return screen->backgroundKeyFailures() == 0; }));
    EXPECT_TRUE(test::childNamed<QWidget>(screen, "bioBgWarningBanner")->isHidden());
}

// The program's name over the access screens is drawn in the theme's accent, which is
// readable on both backgrounds (the brand green itself is not on the light one).
TEST(AccessHeaderTest, TheTitleIsReadableInBothThemes) {
    for (const bool dark : {true, false}) {
        const AppTheme theme = dark ? buildDarkTheme() : buildLightTheme();
        // Applied before the header is made, so that the header is styled with the theme under
        // test.
        applyAppTheme(theme);
        AccessHeader header(false, QStringLiteral("Tresor entsperren"));
        header.show();
        auto* title = header.findChild<QLabel*>(QStringLiteral("accessTitle"));
        ASSERT_NE(title, nullptr);
        // Qt styles a widget lazily; without this the palette could still hold the colour from
        // before the style was applied.
        title->ensurePolished();
        EXPECT_GE(contrastRatio(title->palette().color(title->foregroundRole()), theme.colors.pageBackground),
                  kReadableContrast)
            << (dark ? "dark" : "light");
    }
    // The theme is shared by the whole process, so the dark one is put back for the tests that
    // follow.
    applyAppTheme(buildDarkTheme());
}

}  // namespace
}  // namespace lockmere::test
