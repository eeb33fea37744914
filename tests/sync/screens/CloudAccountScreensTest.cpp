// The own cloud's account screens against the stand-in backend: sign-in and registration in
// the form, the account card and its sign-out, and the account-deletion request.

#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/sync/screens/AccountChangeDialog.h"
#include "app/sync/screens/CloudAccountCard.h"
#include "app/sync/screens/CloudAccountForm.h"
#include "app/sync/screens/CloudResetRequestScreen.h"
#include "app/sync/screens/SyncAccountBanner.h"
#include "app/sync/screens/SyncProviderTile.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/sync/screens/SyncStatusCard.h"
#include "tests/support/Overrides.h"
#include "tests/support/StandInCloudConfig.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/sync/CloudTestSupport.h"
#include "tests/sync/screens/SyncScreenFixture.h"
#include "tools/cloud_standin/CloudBackend.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace lockmere;
using namespace lockmere::test;

namespace {

class CloudAccountScreens : public SyncScreenFixture {
protected:
    // The base set-up comes first because the store and the sync service used below are created
    // there. The port is read after the server has started, and the new client is made after the
    // configuration points at it.
    void SetUp() override {
        SyncScreenFixture::SetUp();
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        backend = std::make_unique<standin::CloudBackend>(*server);
        ASSERT_TRUE(server->start());
        useStandInBackend(server->port(), identity.pin());
        auto client = std::make_shared<TandrelCloudClient>(createPinnedHttpClient(), store.get());
        // Retries follow at once instead of waiting, so tests with a failing server stay quick.
        client->setRetryDelay([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        sync->setCloudClient(client);
    }

    // The sync screen with the own cloud chosen (not signed in): its form.
    CloudAccountForm* openForm(SyncSettingsScreen*& screen) {
        // The screen goes back through the reference parameter and the form as the return value,
        // since tests look at both.
        screen = openScreen();
        // The provider changes while the screen is already open, so the form appears as the
        // screen's reaction. Events are drained before the form is asked for.
        runTask(sync->switchProvider(SyncProvider::tandrel));
        drainEvents();
        return screen->cloudForm();
    }

    // Setting the text replaces what was there, so a test can fill the same form several times.
    void fill(CloudAccountForm* form, const QString& email, const QString& password) {
        form->emailField()->setText(email);
        test::childNamed<QLineEdit>(form, "cloudFormPassword")->setText(password);
    }

    // Waits until the form is no longer busy, which also holds when it refused the input without
    // sending anything. The wait keeps reading the form, so the form has to outlive it. Tests with
    // a successful sign-in click the button themselves and wait for the section to change or the
    // dialog to open.
    void submit(CloudAccountForm* form) {
        test::childNamed<ProgressButton>(form, "cloudFormSubmit")->click();
        ASSERT_TRUE(waitUntil([&] { return !form->isBusy(); }));
    }

    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    std::unique_ptr<standin::CloudBackend> backend;
};

}  // namespace

TEST_F(CloudAccountScreens, RegistrationLeadsToTheAccountCardAndSignOutBackToLocal) {
    createVault();
    SyncSettingsScreen* screen = nullptr;
    CloudAccountForm* form = openForm(screen);
    ASSERT_NE(form, nullptr);
    // The form opens in login mode, and one click turns it into the registration form.
    test::childNamed<QPushButton>(form, "cloudFormModeButton")->click();
    EXPECT_EQ(test::childNamed<QLabel>(form, "cloudFormTitle")->text(), QStringLiteral("Konto erstellen"));
    EXPECT_EQ(test::childNamed<ProgressButton>(form, "cloudFormSubmit")->text(), QStringLiteral("Registrieren"));
    fill(form, QStringLiteral("  anna@example.org \t"), QStringLiteral("konto-pw"));
    test::childNamed<ProgressButton>(form, "cloudFormSubmit")->click();
    ASSERT_TRUE(waitUntil([&] { return screen->section() == SyncSettingsScreen::Section::cloudCard; }));
    EXPECT_TRUE(waitUntil([&] { return snackbarText() == QStringLiteral("Konto erstellt und angemeldet!"); }));
    // The e-mail travels and is kept without its blanks.
    EXPECT_TRUE(backend->state().accounts.contains(QStringLiteral("anna@example.org")));
    CloudAccountCard* card = screen->cloudCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->emailLabel()->text(), QStringLiteral("anna@example.org"));
    // The unlocked vault syncs right after the sign-in.
    ASSERT_TRUE(waitUntil([&] { return server->count("PUT", "/api/vault") == 1 && !sync->isRunQueued(); }));
    // Visibility is asked relative to the screen, so the answer does not depend on whether the
    // window itself is shown.
    EXPECT_TRUE(screen->statusCard()->syncButton()->isVisibleTo(screen));

    card->logoutButton()->click();
    // The provider and the message are waited for one after the other, because the message may
    // come later than the switch back to local.
    ASSERT_TRUE(waitUntil([&] { return sync->activeProvider() == SyncProvider::local; }));
    ASSERT_TRUE(waitUntil([&] { return snackbarText() == QStringLiteral("Abgemeldet."); }));
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::none);
    EXPECT_TRUE(screen->tile(SyncProvider::local)->isSelected());
    EXPECT_FALSE(screen->statusCard()->syncButton()->isVisibleTo(screen));
}

// Goes through three kinds of failure on one form: input refused locally, a refusal by the server,
// and no server at all. Each has its own text, and the section stays on the form so the user can
// try again.
TEST_F(CloudAccountScreens, SignInFailuresKeepTheEmailAndEmptyThePassword) {
    SyncSettingsScreen* screen = nullptr;
    CloudAccountForm* form = openForm(screen);
    ASSERT_NE(form, nullptr);

    // Only blanks: nothing is sent.
    fill(form, QStringLiteral("   "), QStringLiteral("pw"));
    submit(form);
    EXPECT_EQ(form->errorText(), QStringLiteral("Bitte E-Mail und Passwort eingeben."));
    EXPECT_TRUE(test::childNamed<QFrame>(form, "cloudFormError")->isVisibleTo(form));
    // The list covers the whole test so far, so opening the form has sent nothing either.
    EXPECT_TRUE(server->requests().isEmpty());

    // Wrong credentials: the client's text, shown as plain text.
    fill(form, QStringLiteral("bob@example.org"), QStringLiteral("falsch"));
    submit(form);
    EXPECT_EQ(form->errorText(), QStringLiteral("Ungueltige Anmeldedaten."));
    EXPECT_EQ(test::childNamed<QLabel>(form, "cloudFormErrorText")->text(), QStringLiteral("Ungueltige Anmeldedaten."));
    EXPECT_EQ(test::childNamed<QLabel>(form, "cloudFormErrorText")->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->emailField()->text(), QStringLiteral("bob@example.org"));
    EXPECT_TRUE(test::childNamed<QLineEdit>(form, "cloudFormPassword")->text().isEmpty());
    EXPECT_EQ(screen->section(), SyncSettingsScreen::Section::cloudForm);

    // No connection: the fixed text.
    server->close();
    // The password has to be entered again because the previous failure emptied it. Without it the
    // form would stop at its own check and never try the connection.
    fill(form, QStringLiteral("bob@example.org"), QStringLiteral("pw"));
    submit(form);
    EXPECT_EQ(form->errorText(), QStringLiteral("Anmeldung fehlgeschlagen. Bitte erneut versuchen."));
}

TEST_F(CloudAccountScreens, ModeSwitchClearsTheErrorKeepsTheFieldsAndOffersTheDice) {
    SyncSettingsScreen* screen = nullptr;
    CloudAccountForm* form = openForm(screen);
    ASSERT_NE(form, nullptr);
    // An address without a password is enough to raise the local error that the mode switch has to
    // clear.
    fill(form, QStringLiteral("x@example.org"), QString());
    submit(form);
    ASSERT_TRUE(form->errorText());
    EXPECT_FALSE(test::childNamed<QAction>(form, "cloudFormDiceAction")->isVisible());
    // Typed after the failure, so that the switch has a password to keep.
    test::childNamed<QLineEdit>(form, "cloudFormPassword")->setText(QStringLiteral("getippt"));

    test::childNamed<QPushButton>(form, "cloudFormModeButton")->click();
    EXPECT_FALSE(form->isLoginMode());
    EXPECT_EQ(form->errorText(), std::nullopt);
    EXPECT_FALSE(test::childNamed<QFrame>(form, "cloudFormError")->isVisibleTo(form));
    EXPECT_EQ(form->emailField()->text(), QStringLiteral("x@example.org"));
    EXPECT_EQ(test::childNamed<QLineEdit>(form, "cloudFormPassword")->text(), QStringLiteral("getippt"));
    EXPECT_EQ(test::childNamed<QPushButton>(form, "cloudFormModeButton")->text(),
              QStringLiteral("Bereits registriert"));
    ASSERT_TRUE(test::childNamed<QAction>(form, "cloudFormDiceAction")->isVisible());
    EXPECT_EQ(test::childNamed<QAction>(form, "cloudFormDiceAction")->toolTip(),
              QStringLiteral("Sicheres Passwort generieren"));

    // Checked first, so that the readable password further down is known to come from the dice and
    // not from an earlier state.
    ASSERT_TRUE(form->isPasswordObscured());
    test::childNamed<QAction>(form, "cloudFormDiceAction")->trigger();
    // The comparison with a fixed text relies on the password generator being predictable in this
    // test.
    EXPECT_EQ(test::childNamed<QLineEdit>(form, "cloudFormPassword")->text(), QStringLiteral("Gen3rated!Passw0rd#xyz"));
    // A generated password is revealed so that the user can read it, and the eye action then
    // offers to hide it again.
    EXPECT_FALSE(form->isPasswordObscured());
    EXPECT_EQ(test::childNamed<QLineEdit>(form, "cloudFormPassword")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(test::childNamed<QAction>(form, "cloudFormEyeAction")->toolTip(), QStringLiteral("Passwort verbergen"));

    // Going back to login mode has to take the dice away, since it belongs to registration.
    test::childNamed<QPushButton>(form, "cloudFormModeButton")->click();
    EXPECT_TRUE(form->isLoginMode());
    EXPECT_FALSE(test::childNamed<QAction>(form, "cloudFormDiceAction")->isVisible());
}

TEST_F(CloudAccountScreens, SignedInWithoutKnownEmailTheCardSaysConnectedTwice) {
    // A stored session without an e-mail (an older program wrote none).
    runTask(store->write(TandrelCloudClient::tokenKey(), QStringLiteral("A1")));
    runTask(store->write(TandrelCloudClient::refreshTokenKey(), QStringLiteral("R1")));
    // The answer confirms the session with an id and leaves the e-mail out, so the client cannot
    // learn the address from here either.
    server->on("GET", "/api/auth/verify", [](const standin::Request&) {
        return standin::Response::json(200, {{"id", "u1"}});
    });
    // The client picks up the stored session before the provider is switched and the screen
    // opened. The screen can then start on the account card instead of the form.
    runTask(sync->cloudClient().connect());
    runTask(sync->switchProvider(SyncProvider::tandrel));
    SyncSettingsScreen* screen = openScreen();
    ASSERT_EQ(screen->section(), SyncSettingsScreen::Section::cloudCard);
    EXPECT_EQ(screen->cloudCard()->statusLabel()->text(), QStringLiteral("Verbunden"));
    // With no address to show, the label falls back to the same word as the status.
    EXPECT_EQ(screen->cloudCard()->emailLabel()->text(), QStringLiteral("Verbunden"));
}

namespace {

// Anna's vaults "Standard" and "Arbeit" are synced on this device; she signs out and Ben
// registers on the same screen.
class AccountChange : public CloudAccountScreens {
protected:
    // Leaves the test at the moment Ben has registered and the question about the existing vaults
    // is open. It returns that dialog, or null when the form or the dialog did not appear. It
    // checks with EXPECT because a fatal assertion needs a function that returns nothing, so the
    // callers test the result for null.
    AccountChangeDialog* annaThenBen() {
        createVault();
        runTask(vault->createVault(QStringLiteral("Arbeit")));
        CloudAccountForm* form = openForm(screen);
        test::childNamed<QPushButton>(form, "cloudFormModeButton")->click();
        fill(form, QStringLiteral("anna@example.org"), QStringLiteral("konto-pw"));
        test::childNamed<ProgressButton>(form, "cloudFormSubmit")->click();
        EXPECT_TRUE(waitUntil([&] { return screen->section() == SyncSettingsScreen::Section::cloudCard; }));
        // Both vaults have to be in Anna's storage, with no run left, before she signs out. Later
        // checks compare against these two copies.
        EXPECT_TRUE(waitUntil([&] { return stored("anna@example.org").size() == 2 && !sync->isRunQueued(); }));
        screen->cloudCard()->logoutButton()->click();
        EXPECT_TRUE(waitUntil([&] { return sync->activeProvider() == SyncProvider::local; }));

        // The tile is clicked as a user would do it, while openForm switches the provider in code.
        QTest::mouseClick(screen->tile(SyncProvider::tandrel), Qt::LeftButton);
        drainEvents();
        // The form is fetched again because the screen has since gone through the account card and
        // back to local. The earlier pointer must not be reused.
        form = screen->cloudForm();
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        test::childNamed<QPushButton>(form, "cloudFormModeButton")->click();
        fill(form, QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
        test::childNamed<ProgressButton>(form, "cloudFormSubmit")->click();
        // The wait is for the dialog and not for the account card, since the open question is the
        // state the tests start from.
        EXPECT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
        return openDialog();
    }

    // Searches the application's top-level windows, as the dialog is not reached through the
    // screen. A dialog that is closed but not yet deleted is hidden and does not count.
    static AccountChangeDialog* openDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<AccountChangeDialog*>(widget);
            if (dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // The vault ids in the account's storage at the stand-in.
    QStringList stored(const QString& email) {
        // Two lookups: the address gives the user id, and the user id gives the vaults. An empty
        // list therefore means that nothing was uploaded for the account.
        const QString user = backend->state().accounts.value(email).userId;
        return backend->state().vaults.value(user).keys();
    }
    bool hasRegistry(const QString& email) {
        return backend->state().registries.contains(backend->state().accounts.value(email).userId);
    }

    // The first drain lets a click or a saved change queue its run, the wait sees the runs
    // through, and the second drain delivers what they posted. Checks that nothing was uploaded
    // need this, or they could pass just by looking too early.
    void settle() {
        drainEvents();
        ASSERT_TRUE(waitUntil([&] { return !sync->isRunQueued(); }));
        drainEvents();
    }

    // Set by annaThenBen and replaced in the restart test. Between the pop there and the new
    // openScreen it must not be used.
    SyncSettingsScreen* screen = nullptr;
};

}  // namespace

TEST_F(AccountChange, NothingReachesTheNewAccountBeforeTheAnswerAndNothingOnNo) {
    AccountChangeDialog* dialog = annaThenBen();
    ASSERT_NE(dialog, nullptr);
    // The dialog names both vaults.
    ASSERT_TRUE(sync->pendingAccountChange().has_value());
    EXPECT_EQ(sync->pendingAccountChange()->vaultNames, QStringList({"Standard", "Arbeit"}));
    // One label has to hold the vault list and both addresses. The test looks through all labels
    // and does not depend on which one it is.
    bool named = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        named = named || (label->text().contains(QStringLiteral("• Standard\n• Arbeit")) &&
                          label->text().contains(QStringLiteral("ben@example.org")) &&
                          label->text().contains(QStringLiteral("anna@example.org")));
    EXPECT_TRUE(named);

    // Before the answer: a save, an unlock run and a manual sync upload nothing.
    runTask(vault->addEntry(VaultEntry::create({.title = QStringLiteral("Neu")})));
    // These calls return normally while the question is open; they just must not send anything to
    // the new account.
    runTask(sync->syncActiveVault());
    runTask(sync->syncAfterUnlock());
    screen->statusCard()->syncButton()->click();
    settle();
    EXPECT_TRUE(stored(QStringLiteral("ben@example.org")).isEmpty());
    EXPECT_FALSE(hasRegistry(QStringLiteral("ben@example.org")));
    EXPECT_EQ(SyncAccountBanner::needOf(*sync), SyncAccountBanner::Need::accountAnswer);

    // Answering no ends the question for good: the banner has no more need to show, and the vaults
    // stay local.
    dialog->keepLocalButton()->click();
    settle();
    EXPECT_FALSE(sync->pendingAccountChange().has_value());
    EXPECT_EQ(SyncAccountBanner::needOf(*sync), SyncAccountBanner::Need::none);
    // Another change to an existing vault shows that the refusal also holds for later saves and
    // not just for the first run.
    runTask(vault->addEntry(VaultEntry::create({.title = QStringLiteral("Noch eins")})));
    runTask(sync->syncAfterUnlock());
    settle();
    EXPECT_TRUE(stored(QStringLiteral("ben@example.org")).isEmpty());
    EXPECT_FALSE(hasRegistry(QStringLiteral("ben@example.org")));
    // Anna's copies stay as they were.
    EXPECT_EQ(stored(QStringLiteral("anna@example.org")).size(), 2);

    // A vault made after the answer is Ben's and syncs.
    const VaultRecord created = runTask(vault->createVault(QStringLiteral("Bens Tresor")));
    runTask(sync->syncAfterUnlock());
    settle();
    // The list holds the new id alone, so the two older vaults are still left out although a sync
    // has run for this account.
    EXPECT_EQ(stored(QStringLiteral("ben@example.org")), QStringList({created.id}));
}

TEST_F(AccountChange, YesUploadsEveryNamedVault) {
    AccountChangeDialog* dialog = annaThenBen();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(stored(QStringLiteral("ben@example.org")).isEmpty());
    dialog->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("ben@example.org")).size() == 2; }));
    settle();
    // The ids are the same in both accounts, so the upload keeps a vault's identity and does not
    // create new vaults.
    EXPECT_EQ(stored(QStringLiteral("ben@example.org")), stored(QStringLiteral("anna@example.org")));
    // The registry is waited for separately because it may arrive after the vaults.
    ASSERT_TRUE(waitUntil([&] { return hasRegistry(QStringLiteral("ben@example.org")); }));
    EXPECT_EQ(SyncAccountBanner::needOf(*sync), SyncAccountBanner::Need::none);

    // The same account again asks nothing.
    screen->cloudCard()->logoutButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sync->activeProvider() == SyncProvider::local; }));
    // Signs in through the service and not the form. When the task is done, the question would
    // already be pending if one were asked.
    runTask(sync->loginCloudAccount(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw")));
    EXPECT_FALSE(sync->pendingAccountChange().has_value());
    EXPECT_FALSE(sync->awaitsAccountAnswer());
}

// The program ends before the answer: after the next start nothing travels until the sync
// screen has asked again.
TEST_F(AccountChange, AnOpenQuestionOutlivesARestart) {
    ASSERT_NE(annaThenBen(), nullptr);
    // Removes the sync screen, and the dialog has to go with it without counting as an answer.
    navigator->pop();
    drainEvents();
    // Objects marked with deleteLater are not removed by ordinary event processing here, so their
    // deletion is forced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(openDialog(), nullptr);

    // The restart is played by replacing the sync service and its client, while the vault service
    // and the stores live on. The open question can come back only from what was kept outside the
    // old service.
    sync = std::make_unique<SyncService>();
    sync->setVaultService(vault.get());
    auto client = std::make_shared<TandrelCloudClient>(createPinnedHttpClient(), store.get());
    client->setRetryDelay([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    sync->setCloudClient(client);
    EXPECT_TRUE(runTask(sync->restoreProvider()));
    // The question may return a little after the provider has been restored, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return sync->pendingAccountChange().has_value(); }));
    EXPECT_EQ(SyncAccountBanner::needOf(*sync), SyncAccountBanner::Need::accountAnswer);
    // An unlock run before the screen is opened must hold back just as it did before the restart.
    runTask(sync->syncAfterUnlock());
    settle();
    EXPECT_TRUE(stored(QStringLiteral("ben@example.org")).isEmpty());

    screen = openScreen();
    // Opening the screen is enough to bring the dialog back; the test clicks nothing for it.
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    openDialog()->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("ben@example.org")).size() == 2; }));
    settle();
}

namespace {

// Shows the reset request screen without a vault or a signed-in account, since a user who forgot
// the password has neither to offer. One helper opens the screen on a page of its own, and the
// other sends a request and waits for its end.
class CloudResetRequest : public CloudAccountScreens {
protected:
    CloudResetRequestScreen* openResetScreen() {
        auto* page = new Page(QStringLiteral("Passwort vergessen?"));
        auto* screen = new CloudResetRequestScreen;
        page->setBody(screen);
        // The page is handed over as a bare pointer, and popping it later deletes the screen as
        // well.
        navigator->push(page);
        drainEvents();
        return screen;
    }
    // Returns when the screen is idle again, so it serves both for answered requests and for
    // addresses the screen refuses to send.
    void request(CloudResetRequestScreen* screen, const QString& email) {
        screen->emailField()->setText(email);
        test::childNamed<ProgressButton>(screen, "cloudResetRequestButton")->click();
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    }
};

}  // namespace

TEST_F(CloudResetRequest, AnswersBecomeInfoOrErrorTexts) {
    QList<QByteArray> bodies;
    int status = 202;
    QByteArray reply;
    QByteArray contentType = "application/json";
    // The handler holds the local variables by reference, so changing them later changes the next
    // answer without registering it again.
    server->on("POST", "/api/auth/reset/request", [&](const standin::Request& r) {
        bodies << r.body;
        // The request has to go out without a session token, as the user cannot sign in.
        EXPECT_EQ(r.header("Authorization"), std::nullopt);
        return standin::Response{status, reply, contentType, 0, false};
    });
    CloudResetRequestScreen* screen = openResetScreen();

    request(screen, QStringLiteral("  anna@example.org "));
    ASSERT_EQ(bodies.size(), 1);
    // The blanks around the address are gone in the body that was sent, and the text below names
    // the trimmed address too.
    EXPECT_EQ(bodies[0], QByteArray(R"({"email":"anna@example.org"})"));
    EXPECT_EQ(screen->infoText(),
              QStringLiteral("Wenn fuer anna@example.org ein Konto existiert, wurde ein Bestaetigungs-Link versendet. "
                             "Pruefe dein Postfach. Nach Klick auf den Link hast du 7 Tage Zeit, den Vorgang durch "
                             "Einloggen abzubrechen."));
    EXPECT_TRUE(test::childNamed<QFrame>(screen, "cloudResetInfo")->isVisibleTo(screen));
    EXPECT_EQ(screen->errorText(), std::nullopt);

    // An empty text to show marks a case that has to end as a success with the info text.
    struct Case {
        int status;
        QByteArray body;
        QByteArray type;
        QString shown;
    };
    // An error given as a string is shown as it is. Without one the text is built from the status:
    // the HTML page with 500 gives "Fehler (500)", and the number 42 with 400 gives "Fehler
    // (400)". An empty body with 200 still counts as success.
    const std::vector<Case> cases = {
        {404, R"({"error":"<b>Kein</b> Konto"})", "application/json", QStringLiteral("<b>Kein</b> Konto")},
        {500, "<html><body>Internal</body></html>", "text/html", QStringLiteral("Fehler (500)")},
        {400, R"({"error":42})", "application/json", QStringLiteral("Fehler (400)")},
        {200, "", "application/json", QString()},
    };
    // One screen serves all cases, so each result also has to remove the one before. The first
    // case clears the info text from above, and the last clears the error of the 400.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        status = c.status;
        reply = c.body;
        contentType = c.type;
        request(screen, QStringLiteral("anna@example.org"));
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(screen->infoText());
            EXPECT_EQ(screen->errorText(), std::nullopt);
            continue;
        }
        EXPECT_EQ(screen->errorText(), c.shown);
        EXPECT_EQ(test::childNamed<QLabel>(screen, "cloudResetError")->text(), c.shown);
        EXPECT_EQ(test::childNamed<QLabel>(screen, "cloudResetError")->textFormat(),
                  Qt::PlainText);  // a server's markup stays text
        EXPECT_EQ(screen->infoText(), std::nullopt);
        EXPECT_FALSE(test::childNamed<QFrame>(screen, "cloudResetInfo")->isVisibleTo(screen));
    }
}

TEST_F(CloudResetRequest, InvalidAddressSendsNothingAndNoConnectionSaysSo) {
    CloudResetRequestScreen* screen = openResetScreen();
    // Empty, blank and without an at sign: all three are refused by the screen itself.
    for (const QString& email : {QString(), QStringLiteral("   "), QStringLiteral("anna.example.org")}) {
        request(screen, email);
        EXPECT_EQ(screen->errorText(), QStringLiteral("Bitte gueltige E-Mail-Adresse eingeben."));
    }
    EXPECT_TRUE(server->requests().isEmpty());

    CloudConfig moved = CloudConfig::current();
    moved.backendPort = closedPort();
    // The screen is already open when the port moves, so the configuration has to be read when the
    // request is sent.
    Environment::current().cloud = moved;
    request(screen, QStringLiteral("anna@example.org"));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Netzwerk-Fehler. Bitte erneut versuchen."));
    // The button has to be usable again, because the text asks the user to try once more.
    EXPECT_TRUE(test::childNamed<ProgressButton>(screen, "cloudResetRequestButton")->isEnabled());
}

// A hostile server cuts the short-lived client's request off (over the reply cap, no answer
// within the time limit, the connection dropped): the screen shows the network text, and the
// client, destroyed right after the wait, takes nothing down with it.
TEST_F(CloudResetRequest, HostileServerEndsTheRequestWithTheNetworkText) {
    // The flag marks the case that does not end by itself and needs the manual clock to be moved.
    struct Case {
        const char* name;
        standin::Response response;
        bool waitsForTheClock;
    };
    standin::Response held = standin::Response::empty(202);
    held.delayMs = standin::Response::kHeld;
    const Case cases[] = {
        {"reply over the cap", standin::Response{200, QByteArray(100 * 1024, ' '), "application/json", 0, false},
         false},
        {"no answer", held, true},
        {"connection dropped", standin::Response::dropped(), false},
    };
    // Drives the client's time limits by hand, so the case without an answer costs no real waiting
    // time.
    ManualTimers timers;
    auto* page = new Page(QStringLiteral("Passwort vergessen?"));
    auto* screen =
        new CloudResetRequestScreen([&timers] { return createPinnedHttpClient(std::nullopt, std::nullopt, timers); });
    page->setBody(screen);
    navigator->push(page);
    drainEvents();
    // The server's count runs on over all cases, so the expected value goes 1, 2, 3 and the test
    // keeps its own tally.
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->on("POST", "/api/auth/reset/request", [&c](const standin::Request&) { return c.response; });
        screen->emailField()->setText(QStringLiteral("anna@example.org"));
        test::childNamed<ProgressButton>(screen, "cloudResetRequestButton")->click();
        // The request has to have reached the server before the clock is moved, otherwise the test
        // would not cover a server that stays silent.
        ASSERT_TRUE(waitUntil([&] { return server->count("POST", "/api/auth/reset/request") == requests + 1; }));
        ++requests;
        if (c.waitsForTheClock) {
            drainEvents();
            // Still busy after the drain shows that it is the time limit, and nothing earlier,
            // that ends this request.
            EXPECT_TRUE(screen->isBusy());
            timers.advance(std::chrono::seconds(30));
        }
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_EQ(screen->errorText(), QStringLiteral("Netzwerk-Fehler. Bitte erneut versuchen."));
        EXPECT_TRUE(test::childNamed<ProgressButton>(screen, "cloudResetRequestButton")->isEnabled());
        // No timer may stay armed after the request has ended, whichever way it ended.
        EXPECT_EQ(timers.activeCount(), 0);
    }
}

TEST_F(CloudResetRequest, LeavingWhileTheRequestRunsClosesTheClientAndShowsNothing) {
    server->on("POST", "/api/auth/reset/request", [](const standin::Request&) {
        // The delayed answer leaves time to close the page while the request is still under way.
        return standin::Response::json(202, {{"ok", true}}, 300);
    });
    PinnedHttpClient* made = nullptr;
    auto* page = new Page(QStringLiteral("Passwort vergessen?"));
    auto* screen = new CloudResetRequestScreen([&made] {
        std::unique_ptr<PinnedHttpClient> client = createPinnedHttpClient();
        // The screen receives ownership of the client. The bare pointer just shows that a client
        // was made and must not be followed later, when the client may be gone.
        made = client.get();
        return client;
    });
    page->setBody(screen);
    navigator->push(page);
    drainEvents();
    screen->emailField()->setText(QStringLiteral("anna@example.org"));
    test::childNamed<ProgressButton>(screen, "cloudResetRequestButton")->click();
    // Checked straight after the click, so the client has to be made within the click itself.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(screen->isBusy());
    // Turns null when the screen is deleted, which a bare pointer could not tell.
    QPointer<CloudResetRequestScreen> watched(screen);
    navigator->pop();
    drainEvents();
    // Without this forced deletion the screen could still exist when the answer arrives, and the
    // test would miss its point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(watched);
    // The request still ends (and its client with it) although nobody looks.
    ASSERT_TRUE(waitUntil([&] { return server->count("POST", "/api/auth/reset/request") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return server->answered() == 1; }));
    // Gives the rest of the request a chance to run after the answer, with the screen already
    // deleted.
    drainEvents(10);
}
