#include "app/core/crypto/KeyDerivation.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sharing/emergency/AddEmergencyContactDialog.h"
#include "app/sharing/emergency/ConfirmMasterPasswordDialog.h"
#include "app/sharing/emergency/EmergencyApiClient.h"
#include "app/sharing/emergency/EmergencyContactElements.h"
#include "app/sharing/emergency/EmergencyContactsScreen.h"
#include "app/sharing/emergency/EmergencyInvitesScreen.h"
#include "app/sharing/emergency/EmergencyListTile.h"
#include "app/sharing/emergency/EmergencyRecoveryScreen.h"
#include "app/sharing/emergency/ShareSealing.h"
#include "app/sharing/emergency/WaitHoursDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/sharing/emergency/EmergencyStandIn.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace lockmere;
using namespace lockmere::test;

namespace {

const QString kPassword = QStringLiteral("geheim");

// The shown AppDialog with `objectName`, or of type T when no name is given.
template <typename T = AppDialog>
T* waitForDialog(const QString& objectName = {}) {
    T* found = nullptr;
    // Top-level widgets can include hidden dialogs and dialogs of another type, so type,
    // visibility and name are checked on each poll. On a timeout found stays null, and the callers
    // test for that.
    waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<T*>(widget);
            if (dialog && dialog->isVisible() && (objectName.isEmpty() || dialog->objectName() == objectName)) {
                found = dialog;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Call this while the action that asks for the password is pending. ASSERT_NE returns from this
// helper only, not from the calling test, so after a missing dialog the test is marked failed but
// goes on. The same holds for answerContact and pressIn.
void answerPassword(const QString& password) {
    auto* dialog = waitForDialog<ConfirmMasterPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->passwordField()->setText(password);
    dialog->okButton()->click();
}

// Types the raw text into the fields, m into the threshold and n into the total, so that blanks,
// bad numbers and empty values meet the same checks as typed input.
void answerContact(const QString& email, const QString& m, const QString& n) {
    auto* dialog = waitForDialog<AddEmergencyContactDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->emailField()->setText(email);
    dialog->thresholdField()->setText(m);
    dialog->totalField()->setText(n);
    dialog->nextButton()->click();
}

void pressIn(const QString& dialogName, const QString& button) {
    AppDialog* dialog = waitForDialog(dialogName);
    ASSERT_NE(dialog, nullptr) << dialogName.toStdString();
    QPushButton* target = buttonNamed(dialog, button);
    ASSERT_NE(target, nullptr) << button.toStdString();
    target->click();
}

// An empty string means that no snackbar is showing, so a test can expect silence with the same
// comparison it uses for a message.
QString snackbarText(QWidget* screen) {
    SnackbarHost* host = SnackbarHost::of(screen);
    return host->isShowing() ? host->currentText() : QString();
}

// An encrypted private key under the cheapest derivation, so that set-up tests stay fast.
EncryptedPrivateKey cheapBlob(const EmergencyKeyPair& pair, const QString& password) {
    EncryptedPrivateKey out;
    out.kdf = minimumKdf();
    // The key is derived from the very parameters that are stored in the blob, because opening it
    // repeats the derivation from them. A second call to minimumKdf() here could give another salt
    // and so another key.
    const SecureBytes key = deriveKeyNow(password, out.kdf);
    const EncryptedBlob box = wrapKey(pair.privateKey, key);
    out.data = box.ciphertext;
    out.iv = box.iv;
    out.tag = box.tag;
    return out;
}

class EmergencyScreens : public VaultServiceTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up first: the client below takes preferences and the
        // screens take service, neither of which is declared in this class.
        VaultServiceTest::SetUp();
        ASSERT_TRUE(standIn.start());
        client = std::make_unique<EmergencyApiClient>(nullptr, preferences.get());
    }

    // The order matters: open dialogs are closed before the screen they belong to goes, and the
    // screen and the client go before the base fixture is torn down, because both were given raw
    // pointers to its objects.
    void TearDown() override {
        closeVisibleDialogs();
        screen.reset();
        client.reset();
        standIn.stop();
        VaultServiceTest::TearDown();
    }

    EmergencySessionToken tokenFor(const char* name) {
        // The returned function owns a copy of the token, since a screen keeps the function and
        // may call it long after this method has returned. Returning an empty optional instead
        // would mean signed out.
        const QString token = EmergencyStandIn::tokenOf(name);
        return [token] { return std::optional<QString>(token); };
    }

    // Anna's screen over an unlocked vault; loaded when this returns.
    EmergencyContactsScreen& openAnna(std::optional<EmergencySessionToken> token = std::nullopt) {
        // The assignment destroys a screen left by an earlier call, so a reference returned before
        // becomes invalid here. The new one is valid until TearDown.
        screen = std::make_unique<EmergencyContactsScreen>(token ? *token : tokenFor("anna"), service.get());
        screen->resize(420, 720);
        screen->show();
        // EXPECT is used because ASSERT needs a function that returns void. A screen that never
        // finishes loading is therefore recorded as a failure, but the test goes on.
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        return *screen;
    }

    // Anna's key pair on the server, encrypted under `password` with cheap parameters.
    EmergencyKeyPair givePublishedKey(const char* name, const QString& password = kPassword) {
        // The account is chosen by name, and the plain pair is returned so that a test can seal
        // with it or open shares sealed for it. The upload counts as one PUT on the settings path,
        // which tests that count such requests have to allow for.
        EmergencyKeyPair pair = emergency::generateKeyPair();
        runTask(client->putEmergencySettings(EmergencyStandIn::tokenOf(name),
                                             Json{{"publicKey", json::toStd(pair.publicKey)},
                                                  {"encryptedPrivateKey", cheapBlob(pair, password).toJson()}}));
        return pair;
    }

    int count(const char* method, const char* path) const { return standIn.count(method, path); }

    EmergencyStandIn standIn;
    std::unique_ptr<EmergencyApiClient> client;
    std::unique_ptr<EmergencyContactsScreen> screen;
};

QStringList tileTitles(QWidget* screen) {
    // Draining comes first so that rows queued for showing are included. Each row becomes "title |
    // subtitle", so one list comparison checks the number, order and texts of the rows.
    drainEvents();
    QStringList titles;
    for (auto* tile : screen->findChildren<EmergencyListTile*>(QStringLiteral("emergencyContactTile")))
        if (tile->isVisible())
            titles.append(tile->title() + QStringLiteral(" | ") + tile->subtitle());
    return titles;
}

// The shown child named `name` (rebuilt rows wait for their deletion hidden).
template <typename T>
T* shownChild(QWidget* screen, const QString& name) {
    drainEvents();  // new rows are shown by a queued call
    for (T* child : screen->findChildren<T*>(name))
        if (child->isVisible())
            return child;
    return nullptr;
}

QString headerText(QWidget* screen) {
    drainEvents();
    for (auto* label : screen->findChildren<QLabel*>(QStringLiteral("emergencyContactsHeader")))
        if (label->isVisible())
            return label->text();
    return {};
}

}  // namespace

TEST(EmergencyContactElements, RowTextsWithMissingAndMistypedMembers) {
    EXPECT_EQ(emergencyContactTitle(Json{{"contactEmail", "a@b.de"}}), QStringLiteral("a@b.de"));
    // A member of the wrong type is treated like a missing one and is not converted to text.
    EXPECT_EQ(emergencyContactTitle(Json{{"contactEmail", 5}}), QStringLiteral("?"));
    // A floating-point number with a whole value is accepted: 3.0 is shown as 3.
    EXPECT_EQ(emergencyContactSubtitle(Json{{"status", "pending"}, {"threshold", 2}, {"n", 3.0}}),
              QStringLiteral("Status: ausstehend - 2 von 3 müssen zustimmen"));
    EXPECT_EQ(emergencyContactSubtitle(Json::object()), QStringLiteral("Status: unbekannt - ? von ? müssen zustimmen"));
    // A null status, a number given as text and a number far beyond the integer range all fall
    // back to the texts for unknown values, the same as for an empty object.
    EXPECT_EQ(emergencyContactSubtitle(Json{{"status", nullptr}, {"threshold", "2"}, {"n", 1e300}}),
              QStringLiteral("Status: unbekannt - ? von ? müssen zustimmen"));
    // The comparison is exact: "Pending" with a capital letter is as unknown as an empty status.
    const std::pair<const char*, const char*> statuses[] = {{"pending", "ausstehend"}, {"accepted", "angenommen"},
                                                            {"declined", "abgelehnt"}, {"revoked", "entfernt"},
                                                            {"Pending", "unbekannt"},  {"", "unbekannt"}};
    for (const auto& [raw, shown] : statuses)
        EXPECT_EQ(emergencyStatusText(Json{{"status", raw}}), QString::fromUtf8(shown)) << raw;
}

// Fewer contacts holding a share than the threshold asks: allowed, but recovery is impossible
// until more are added, and the screen says so. Removed and declined contacts hold nothing.
TEST(EmergencyContactElements, ThresholdWarningCountsOnlyContactsThatHoldAShare) {
    // The total stays at 3 in these contacts, as only the status and the threshold vary between
    // the cases.
    const auto contact = [](const char* status, int m) { return Json{{"status", status}, {"threshold", m}, {"n", 3}}; };
    struct Case {
        QList<Json> contacts;
        const char* warning;  // nullptr: none
    };
    // Pending and accepted contacts are counted against the threshold. Two of them with threshold
    // 2 give no warning; one accepted beside a revoked and a declined one counts as 1 and does.
    // With thresholds 3 and 2 the text asks for 3 and counts 2. A list without a usable threshold,
    // empty or with "2" as text, gives no warning.
    const Case cases[] = {
        {{}, nullptr},
        {{contact("pending", 2)},
         "Eine Wiederherstellung braucht die Zustimmung von 2 Kontakten, eingetragen: 1. Bis weitere Kontakte "
         "hinzugefügt sind, ist keine Wiederherstellung möglich."},
        {{contact("pending", 2), contact("accepted", 2)}, nullptr},
        {{contact("accepted", 2), contact("revoked", 2), contact("declined", 2)},
         "Eine Wiederherstellung braucht die Zustimmung von 2 Kontakten, eingetragen: 1. Bis weitere Kontakte "
         "hinzugefügt sind, ist keine Wiederherstellung möglich."},
        {{contact("pending", 1)}, nullptr},
        {{contact("pending", 3), contact("pending", 2)},
         "Eine Wiederherstellung braucht die Zustimmung von 3 Kontakten, eingetragen: 2. Bis weitere Kontakte "
         "hinzugefügt sind, ist keine Wiederherstellung möglich."},
        {{Json{{"status", "pending"}, {"threshold", "2"}}}, nullptr},
    };
    for (const Case& c : cases) {
        // The message after EXPECT_FALSE is evaluated only when the check fails, that is when
        // warning holds a value, so an empty optional is not dereferenced there.
        const std::optional<QString> warning = emergencyThresholdWarning(c.contacts);
        if (c.warning)
            EXPECT_EQ(warning, QString::fromUtf8(c.warning)) << c.contacts.size();
        else
            EXPECT_FALSE(warning) << warning->toStdString();
    }
}

TEST_F(EmergencyScreens, SignedOutShowsTheSignInTextAndNoAddButton) {
    std::shared_ptr<EmergencyApiClient> own;
    // The screen gets its client from a factory, and the test keeps a second reference to it. This
    // lets the client be examined after the screen is gone.
    auto view = std::make_unique<EmergencyContactsScreen>([] { return std::optional<QString>(); }, service.get(),
                                                          [&own] {
                                                              own = std::make_shared<EmergencyApiClient>();
                                                              return own;
                                                          });
    view->show();
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(view->error(), QStringLiteral("Bitte zuerst bei Tandrel-Cloud anmelden."));
    EXPECT_TRUE(view->errorView()->isVisible());
    EXPECT_FALSE(view->floatingButton()->isVisible());
    // The missing token is noticed before anything is sent, so the error appears without a single
    // request.
    EXPECT_EQ(standIn.server->requests().size(), 0);
    ASSERT_TRUE(own);
    // The client object outlives the screen through own, so being closed afterwards shows that the
    // screen closes it explicitly and does not rely on the last reference going away.
    view.reset();
    EXPECT_TRUE(own->isClosed());  // closed with the screen
}

// No key on the server: the set-up card; "Einrichten" with the password makes and uploads one
// key pair, and the list follows. A second set-up with an empty password gets the dialog
// "Master-Passwort falsch" and uploads nothing.
TEST_F(EmergencyScreens, KeySetUpThenWrongPasswordDialog) {
    installAndUnlock({{makeRecord("default", true), personalFile(kPassword, dataWithTitles({"A"}))}});
    EmergencyContactsScreen& view = openAnna();
    EXPECT_FALSE(view.publicKey());
    EXPECT_FALSE(view.floatingButton()->isVisible());
    QWidget* card = view.findChild<QWidget*>(QStringLiteral("emergencyKeySetupCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());

    buttonNamed(card, QStringLiteral("Einrichten"))->click();
    answerPassword(kPassword);
    // The click returns before the action is finished, so the test polls for the key and for the
    // end of the reload. This path derives a key from the password, and the wait gets an explicit
    // long limit.
    ASSERT_TRUE(waitUntil([&] { return view.publicKey().has_value() && !view.isLoading(); }, 60000));
    EXPECT_EQ(count("PUT", "/api/emergency/settings"), 1);
    // The public key is kept in the preferences as well, and that copy has to match the one the
    // screen shows.
    EXPECT_EQ(preferences->string(QStringLiteral("lockmere_emergency_public_key_v1")), view.publicKey());
    EXPECT_TRUE(view.floatingButton()->isVisible());
    EXPECT_EQ(headerText(&view), QStringLiteral("Meine Emergency-Kontakte (0/5)"));
    auto* wait = shownChild<EmergencyListTile>(&view, QStringLiteral("emergencyWaitTimeTile"));
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->subtitle(), QStringLiteral("48 Stunden (24-168)"));

    // The action is called directly to get a task that can be awaited, and this time a key already
    // exists. An empty password is then answered by a dialog, whereas without a key it ends in the
    // general snackbar, as the next test shows.
    QCoro::Task<void> again = view._setupEmergencyKey();
    answerPassword(QString());
    // This second dialog opens within the same task after the password is answered. It has to be
    // closed before runTask, because the task is still waiting for it.
    pressIn(QStringLiteral("wrongMasterPasswordDialog"), QStringLiteral("OK"));
    runTask(std::move(again));
    EXPECT_EQ(count("PUT", "/api/emergency/settings"), 1);
}

TEST_F(EmergencyScreens, EmptyPasswordWithoutKeyStoresNothing) {
    EmergencyContactsScreen& view = openAnna();
    QCoro::Task<void> setup = view._setupEmergencyKey();
    // With no stored key there is no blob this password could fail to open, so the outcome is the
    // general failure text and not the dialog for a wrong password.
    answerPassword(QString());
    runTask(std::move(setup));
    EXPECT_EQ(snackbarText(&view), QStringLiteral("Aktion fehlgeschlagen. Bitte erneut versuchen."));
    EXPECT_EQ(count("PUT", "/api/emergency/settings"), 0);
}

// The checks of the add dialog's values, before anything is asked or sent.
TEST_F(EmergencyScreens, AddDialogValueTable) {
    givePublishedKey("anna");
    EmergencyContactsScreen& view = openAnna();
    struct Case {
        const char* email;
        const char* m;
        const char* n;
        const char* message;  // nullptr: accepted, the password is asked next
    };
    // The threshold has to lie between 1 and the total: 3 of 2 and 0 of 3 are refused, and 1 of 1
    // is accepted. A total of 6 is too large. An address of blanks or without an @ is refused.
    // Blanks around values are dropped, so " 2 " and "3 " count as 2 and 3.
    const Case cases[] = {
        {"bert@example.org", "2", "6", "Ungueltige Threshold/N."},
        {"bert@example.org", "3", "2", "Ungueltige Threshold/N."},
        {"bert@example.org", "0", "3", "Ungueltige Threshold/N."},
        {"   ", "2", "3", "Ungueltige E-Mail."},
        {"bert.example.org", "2", "3", "Ungueltige E-Mail."},
        {"bert@example.org", "1", "1", nullptr},
        {" bert@example.org ", " 2 ", "3 ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " " + c.m + "/" + c.n);
        // A message left from the previous row would otherwise be read as the result of this one,
        // above all in the rows that expect silence.
        SnackbarHost::of(&view)->hideCurrent();
        QCoro::Task<void> add = view._addContact();
        answerContact(QString::fromUtf8(c.email), QString::fromUtf8(c.m), QString::fromUtf8(c.n));
        if (c.message) {
            runTask(std::move(add));
            EXPECT_EQ(snackbarText(&view), QString::fromUtf8(c.message));
        } else {
            // The password dialog appears only after the values have passed, so its presence is
            // the proof that this row was accepted.
            EXPECT_NE(waitForDialog<ConfirmMasterPasswordDialog>(), nullptr);
            closeVisibleDialogs();  // cancelling the password ends the action silently
            runTask(std::move(add));
            EXPECT_EQ(snackbarText(&view), QString());
        }
    }
    // Even the accepted rows stop before the contact's key is looked up, because their password
    // was cancelled. The @ is percent-encoded in the path, and the count is taken on that form.
    EXPECT_EQ(count("GET", "/api/emergency/public-key/bert%40example.org"), 0);

    // An emptied M: "Weiter" leaves the dialog open.
    QCoro::Task<void> add = view._addContact();
    answerContact(QStringLiteral("bert@example.org"), QString(), QStringLiteral("3"));
    ASSERT_TRUE(waitUntil([] { return visibleDialogOf<AddEmergencyContactDialog>() != nullptr; }));
    auto* dialog = visibleDialogOf<AddEmergencyContactDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog has to be closed by hand, since the task still waits for it and runTask would not
    // return.
    dialog->reject();
    runTask(std::move(add));
}

// A contact without a key is refused before anything is derived; with a key, the contact is
// enrolled with a share of the current vault's key that it can open, and the list reloads.
// A wrong master password ends in the generic text.
TEST_F(EmergencyScreens, AddingContacts) {
    // Two vaults are unlocked so that the request below can be checked for both the current vault
    // and a further one.
    installAndUnlock({{makeRecord("default", true), personalFile(kPassword, dataWithTitles({"A"}))},
                      {makeRecord("zweit"), personalFile(kPassword, dataWithTitles({"B"}))}});
    const EmergencyKeyPair owner = givePublishedKey("anna");
    EmergencyContactsScreen& view = openAnna();
    ASSERT_TRUE(view.publicKey());

    QCoro::Task<void> keyless = view._addContact();
    answerContact(QStringLiteral("bert@example.org"), QStringLiteral("2"), QStringLiteral("3"));
    // The password is asked before the contact's key is looked up, so it has to be answered even
    // in this case, which is then refused.
    answerPassword(kPassword);
    runTask(std::move(keyless));
    EXPECT_EQ(snackbarText(&view), QStringLiteral("Der Kontakt hat noch keinen Emergency-Key eingerichtet."));
    EXPECT_EQ(count("GET", "/api/emergency/settings"), 1);  // the load only

    // The contact's key is published only now, because the case above depends on its absence. It
    // is encrypted under a password of its own, which the owner's action does not need: sealing
    // uses only the public half.
    const EmergencyKeyPair bert = givePublishedKey("bert", QStringLiteral("bert-pw"));
    SnackbarHost::of(&view)->hideCurrent();
    QCoro::Task<void> wrong = view._addContact();
    answerContact(QStringLiteral("bert@example.org"), QStringLiteral("2"), QStringLiteral("3"));
    // The contact could be enrolled now, so the wrong password is the only thing that stops this
    // attempt, and no contact is posted.
    answerPassword(QStringLiteral("falsch"));
    runTask(std::move(wrong));
    EXPECT_EQ(snackbarText(&view), QStringLiteral("Aktion fehlgeschlagen. Bitte erneut versuchen."));
    EXPECT_EQ(count("POST", "/api/emergency/contacts"), 0);

    QCoro::Task<void> add = view._addContact();
    answerContact(QStringLiteral("bert@example.org"), QStringLiteral("2"), QStringLiteral("3"));
    answerPassword(kPassword);
    runTask(std::move(add));
    ASSERT_EQ(count("POST", "/api/emergency/contacts"), 1);
    EXPECT_EQ(tileTitles(&view), QStringList({"bert@example.org | Status: ausstehend - 2 von 3 müssen zustimmen"}));
    EXPECT_EQ(headerText(&view), QStringLiteral("Meine Emergency-Kontakte (1/5)"));
    // "2 von 3" with one contact is allowed, with the word that recovery needs more.
    auto* warning = shownChild<QLabel>(&view, QStringLiteral("emergencyThresholdWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().startsWith(
        QStringLiteral("Eine Wiederherstellung braucht die Zustimmung von 2 Kontakten, eingetragen: 1.")));

    QByteArray posted;
    for (const auto& request : standIn.server->requests())
        if (request.method == "POST" && request.path == "/api/emergency/contacts")
            posted = request.body;
    const Json body = json::parseObject(posted.toStdString());
    // The current vault's share travels in encryptedShare, and vaultShares carries those of the
    // other vaults, so two vaults give exactly one entry here.
    ASSERT_EQ(body["vaultShares"].size(), 1u);
    EXPECT_EQ(body["vaultShares"][0]["vaultId"], "zweit");
    const SecureBytes share =
        emergency::openShare(QString::fromStdString(body["encryptedShare"]), bert, owner.publicKey);
    // A 32-byte vault key gives a share of 33 bytes. The extra byte stands in front and numbers
    // the share, here 1 for the first contact.
    EXPECT_EQ(share.size(), 33u);
    EXPECT_EQ(share[0], 1);
}

TEST_F(EmergencyScreens, AddingNeedsAnUnlockedVault) {
    // Both accounts have a key and the password below is right, which leaves the locked vault as
    // the only reason for the refusal.
    givePublishedKey("anna");
    givePublishedKey("bert");
    EmergencyContactsScreen& view = openAnna();  // the service was never unlocked
    QCoro::Task<void> add = view._addContact();
    answerContact(QStringLiteral("bert@example.org"), QStringLiteral("2"), QStringLiteral("3"));
    answerPassword(kPassword);
    runTask(std::move(add));
    EXPECT_EQ(snackbarText(&view), QStringLiteral("Tresor muss entsperrt sein."));
    EXPECT_EQ(count("POST", "/api/emergency/contacts"), 0);
}

TEST_F(EmergencyScreens, WaitHoursTable) {
    givePublishedKey("anna");
    EmergencyContactsScreen& view = openAnna();
    // Publishing the key and loading the screen have already made requests on this path, so later
    // counts are compared with these starting values.
    const int loads = count("GET", "/api/emergency/settings");
    const int published = count("PUT", "/api/emergency/settings");
    struct Case {
        const char* typed;
        int shown;
        const char* message;
        int puts;
    };
    // puts is the running total of saves and not the number per row: 72 makes it 1 and 168 makes
    // it 2. The value 23 lies just below the range, and 168 is its upper end and still allowed.
    // Text that is no number is dropped without a message, unlike a number outside the range.
    const Case cases[] = {
        {"200", 48, "Wert muss zwischen 24 und 168 liegen.", 0},
        {"23", 48, "Wert muss zwischen 24 und 168 liegen.", 0},
        {"abc", 48, "", 0},  // the dialog closes and nothing happens
        {" 72 ", 72, "", 1},
        {"168", 168, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SnackbarHost::of(&view)->hideCurrent();
        QCoro::Task<void> edit = view._editWaitHours();
        auto* dialog = waitForDialog<WaitHoursDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->hoursField()->setText(QString::fromUtf8(c.typed));
        dialog->saveButton()->click();
        runTask(std::move(edit));
        EXPECT_EQ(view.waitHours(), c.shown);
        EXPECT_EQ(snackbarText(&view), QString::fromUtf8(c.message));
        EXPECT_EQ(count("PUT", "/api/emergency/settings"), published + c.puts);
    }
    auto* tile = shownChild<EmergencyListTile>(&view, QStringLiteral("emergencyWaitTimeTile"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->subtitle(), QStringLiteral("168 Stunden (24-168)"));
    EXPECT_EQ(count("GET", "/api/emergency/settings"), loads);  // no reload
    // Reading the value back through the separate client shows that 168 was stored on the server
    // and not just displayed. The call is itself a GET on the settings path, so it has to come
    // after the count above.
    EXPECT_EQ(runTask(client->getEmergencySettings(EmergencyStandIn::tokenOf("anna"))).waitHours, 168);
}

// Removing asks first; the removed contact stays listed as revoked and is counted.
TEST_F(EmergencyScreens, RemovingAContact) {
    installAndUnlock({{makeRecord("default", true), personalFile(kPassword, dataWithTitles({"A"}))}});
    const EmergencyKeyPair owner = givePublishedKey("anna");
    const EmergencyKeyPair bert = givePublishedKey("bert");
    EmergencyContactsScreen& view = openAnna();
    QCoro::Task<void> add = view._addContact();
    answerContact(QStringLiteral("bert@example.org"), QStringLiteral("1"), QStringLiteral("2"));
    answerPassword(kPassword);
    runTask(std::move(add));
    ASSERT_EQ(view.contacts().size(), 1);
    const QString id = json::requireString(view.contacts()[0], "id");

    // The cancelled removal runs first, so the count of 0 proves that no request is sent before
    // the answer. The contact is unchanged afterwards and serves for the second attempt.
    QCoro::Task<void> keep = view._removeContact(id);
    pressIn(QStringLiteral("removeContactDialog"), QStringLiteral("Abbrechen"));
    runTask(std::move(keep));
    EXPECT_EQ(standIn.server->count("DELETE", ("/api/emergency/contacts/" + id).toUtf8()), 0);

    // The button is checked for presence and tooltip but not clicked: calling the action with the
    // id gives a task that can be awaited.
    auto* button = shownChild<QAbstractButton>(&view, QStringLiteral("removeContact"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Kontakt entfernen"));
    QCoro::Task<void> remove = view._removeContact(id);
    pressIn(QStringLiteral("removeContactDialog"), QStringLiteral("Entfernen"));
    runTask(std::move(remove));
    EXPECT_EQ(standIn.server->count("DELETE", ("/api/emergency/contacts/" + id).toUtf8()), 1);
    EXPECT_EQ(tileTitles(&view), QStringList({"bert@example.org | Status: entfernt - 1 von 2 müssen zustimmen"}));
    EXPECT_EQ(headerText(&view), QStringLiteral("Meine Emergency-Kontakte (1/5)"));
}

// A damaged stored key offers the reset; the snackbar reports the server's count and the list
// reloads with a new key.
TEST_F(EmergencyScreens, ResetOfADamagedKey) {
    installAndUnlock({{makeRecord("default", true), personalFile(kPassword, dataWithTitles({"A"}))}});
    const EmergencyKeyPair owner = givePublishedKey("anna");
    EmergencyContactsScreen& view = openAnna();
    // Each contact needs a published key before it can be added, and each addition is finished
    // before the next begins, so that its dialogs are not mixed up with those of another.
    for (const char* name : {"bert", "carla", "dora"}) {
        givePublishedKey(name);
        QCoro::Task<void> add = view._addContact();
        answerContact(QString::fromLatin1(name) + QStringLiteral("@example.org"), QStringLiteral("2"),
                      QStringLiteral("3"));
        answerPassword(kPassword);
        runTask(std::move(add));
    }
    ASSERT_EQ(view.contacts().size(), 3);
    // The blob belongs to the real pair and password. Only its first base64 character is spoiled,
    // so it keeps its shape but cannot be decoded, which is reported as a corrupt blob and not as
    // a wrong password.
    EncryptedPrivateKey damaged = cheapBlob(owner, kPassword);
    damaged.data[0] = QLatin1Char('#');
    // The server's copy is replaced while the screen still holds its loaded state. The set-up
    // action has to fetch the settings again to meet the damaged key.
    runTask(client->putEmergencySettings(
        EmergencyStandIn::tokenOf("anna"),
        Json{{"publicKey", json::toStd(owner.publicKey)}, {"encryptedPrivateKey", damaged.toJson()}}));

    QCoro::Task<void> setup = view._setupEmergencyKey();
    answerPassword(kPassword);
    pressIn(QStringLiteral("corruptKeyDialog"), QStringLiteral("Schluessel zuruecksetzen"));
    runTask(std::move(setup));
    EXPECT_EQ(snackbarText(&view),
              QStringLiteral("Notfall-Schluessel zurueckgesetzt. 3 Kontakt(e) entfernt — bitte neu einladen."));
    ASSERT_TRUE(view.publicKey());
    EXPECT_NE(*view.publicKey(), owner.publicKey);
    // The rows stay in the list as removed, and their number has to agree with the count in the
    // snackbar.
    EXPECT_EQ(tileTitles(&view).filter(QStringLiteral("Status: entfernt")).size(), 3);
}

TEST_F(EmergencyScreens, InvitesStates) {
    // Each state gets a screen of its own in a block, so that one is destroyed before the next
    // loads. The result is returned for ASSERT_TRUE, which stops the test if loading does not end.
    const auto shown = [](EmergencyInvitesScreen& s) { return waitUntil([&] { return !s.isLoading(); }); };
    {
        // There is a token, so a request is made, and the server refuses it. This counts as a
        // session error and not as a network error, and no retry is offered.
        EmergencyInvitesScreen refused(EmergencySessionToken([] { return std::optional<QString>("abgelaufen"); }));
        refused.show();
        ASSERT_TRUE(shown(refused));
        EXPECT_FALSE(refused.isNetworkError());
        EXPECT_EQ(refused.error(), QStringLiteral("Sitzung abgelaufen. Bitte erneut anmelden."));
        EXPECT_EQ(buttonNamed(refused.currentView(), QStringLiteral("Erneut versuchen")), nullptr);
    }
    {
        EmergencyInvitesScreen empty(tokenFor("bert"));
        empty.show();
        ASSERT_TRUE(shown(empty));
        EXPECT_FALSE(empty.error());
        auto* label = empty.currentView()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Keine offenen Einladungen."));
    }
    {
        // Anna enrols Bert: Bert sees her invitation.
        const EmergencyKeyPair owner = givePublishedKey("anna");
        const EmergencyKeyPair bert = givePublishedKey("bert");
        EmergencyApiClient::VaultKeys keys;
        keys.emplace_back(QStringLiteral("default"), randomBytes32());
        // The argument 3 is the total and the last argument 2 is the threshold, as the row below
        // shows with "2 von 3". The current vault's id and key are passed on their own although
        // keys contains them too.
        runTask(client->addContact(keys, EmergencyStandIn::tokenOf("anna"), QStringLiteral("bert@example.org"),
                                   bert.publicKey, 3, owner, QStringLiteral("default"), keys[0].second, 2));
        // The screen is created after the enrolment because it loads its list when it is shown.
        EmergencyInvitesScreen listed(tokenFor("bert"));
        listed.show();
        ASSERT_TRUE(shown(listed));
        ASSERT_EQ(listed.invites().size(), 1);
        auto* tile = listed.findChild<EmergencyListTile*>(QStringLiteral("emergencyInviteTile"));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->title(), QStringLiteral("anna@example.org"));
        // Only the beginning is compared, because the subtitle goes on with a time that differs
        // from run to run.
        EXPECT_TRUE(tile->subtitle().startsWith(
            QStringLiteral("Status: ausstehend - 2 von 3 müssen zustimmen - Wartezeit 48 Stunden")));
    }
    {
        // The server is closed in the last block, since the blocks before it need it to answer.
        // The token is valid here, so the failure can only come from the connection.
        standIn.server->close();
        EmergencyInvitesScreen offline(tokenFor("bert"));
        offline.show();
        ASSERT_TRUE(shown(offline));
        EXPECT_TRUE(offline.isNetworkError());
        EXPECT_EQ(offline.error(), QStringLiteral("Keine Verbindung zum Server. Bitte Internet pruefen."));
        QPushButton* retry = buttonNamed(offline.currentView(), QStringLiteral("Erneut versuchen"));
        ASSERT_NE(retry, nullptr);
        retry->click();
        // This is checked before any events are processed, so the retry has to switch to the
        // loading state within the click itself.
        EXPECT_TRUE(offline.isLoading());  // the spinner again
        ASSERT_TRUE(shown(offline));
        EXPECT_TRUE(offline.isNetworkError());
    }
}

// Bert answers Anna's and Carla's invitations on the screen: the rows show the owners' wait
// times, "Annehmen" and "Ablehnen" reach the stand-in, the owners see the answer, and an
// accepted invitation stays listed without the buttons while a declined one leaves the list.
TEST_F(EmergencyScreens, InvitationsAreAcceptedAndDeclinedOnTheScreen) {
    const EmergencyKeyPair bert = givePublishedKey("bert");
    for (const char* owner : {"anna", "carla"}) {
        const EmergencyKeyPair pair = givePublishedKey(owner);
        EmergencyApiClient::VaultKeys keys;
        keys.emplace_back(QStringLiteral("default"), randomBytes32());
        runTask(client->addContact(keys, EmergencyStandIn::tokenOf(owner), QStringLiteral("bert@example.org"),
                                   bert.publicKey, 3, pair, QStringLiteral("default"), keys[0].second, 2));
    }
    // One owner gets another wait time and the other keeps 48 hours. A row that took the setting
    // of the wrong owner would show up by its number.
    runTask(client->setWaitHours(EmergencyStandIn::tokenOf("carla"), 72));

    EmergencyInvitesScreen view(tokenFor("bert"));
    view.resize(420, 720);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.isLoading(); }));
    // The part from " - seit" on is cut off because it holds a changing time, and the rows are
    // sorted so that the comparison does not depend on the order the server returns.
    const auto rows = [&] {
        drainEvents();
        QStringList out;
        for (auto* tile : view.findChildren<EmergencyListTile*>(QStringLiteral("emergencyInviteTile")))
            if (tile->isVisible())
                out.append(tile->title() + QStringLiteral(" | ") +
                           tile->subtitle().section(QStringLiteral(" - seit"), 0, 0));
        out.sort();
        return out;
    };
    EXPECT_EQ(
        rows(),
        QStringList({"anna@example.org | Status: ausstehend - 2 von 3 müssen zustimmen - Wartezeit 48 Stunden",
                     "carla@example.org | Status: ausstehend - 2 von 3 müssen zustimmen - Wartezeit 72 Stunden"}));
    // Both rows have buttons of the same name, so the button is found through the owner in the
    // row's title. Null means that the row or its button is absent. A reload rebuilds the rows, so
    // a pointer from here should not be used after an answer.
    const auto buttonOf = [&](const QString& owner, const QString& name) -> QPushButton* {
        drainEvents();
        for (auto* tile : view.findChildren<EmergencyListTile*>(QStringLiteral("emergencyInviteTile")))
            if (tile->isVisible() && tile->title() == owner)
                return tile->findChild<QPushButton*>(name);
        return nullptr;
    };
    // Asks the server as the owner, independently of the screen. Any number of contacts other than
    // one gives an empty text, which matches no expected status. Each call sends a request, also
    // when it is polled.
    const auto statusAt = [&](const char* owner) {
        const QList<Json> contacts = runTask(client->listContacts(EmergencyStandIn::tokenOf(owner)));
        return contacts.size() == 1 ? QString::fromStdString(contacts[0].value("status", "")) : QString();
    };

    QPushButton* accept = buttonOf(QStringLiteral("anna@example.org"), QStringLiteral("acceptInvite"));
    ASSERT_NE(accept, nullptr);
    accept->click();
    // A click gives no task to await, so the server's status, the snackbar and the rebuilt rows
    // are each waited for. They need not all change in the same round of events.
    ASSERT_TRUE(waitUntil([&] { return statusAt("anna") == QLatin1String("accepted") && !view.isLoading(); }));
    ASSERT_TRUE(waitUntil(
        [&] { return snackbarText(&view) == QStringLiteral("Einladung angenommen. Du bist jetzt Notfallkontakt."); }));
    ASSERT_TRUE(waitUntil([&] { return view.invites().size() == 2 && rows().size() == 2; }));
    // The list is sorted by the text of the rows, so the accepted invitation stands first whatever
    // its place on the screen.
    EXPECT_EQ(
        rows().first(),
        QStringLiteral("anna@example.org | Status: angenommen - 2 von 3 müssen zustimmen - Wartezeit 48 Stunden"));
    EXPECT_EQ(buttonOf(QStringLiteral("anna@example.org"), QStringLiteral("acceptInvite")), nullptr);

    QPushButton* decline = buttonOf(QStringLiteral("carla@example.org"), QStringLiteral("declineInvite"));
    ASSERT_NE(decline, nullptr);
    decline->click();
    ASSERT_TRUE(waitUntil([&] { return statusAt("carla") == QLatin1String("declined"); }));
    ASSERT_TRUE(waitUntil([&] { return view.invites().size() == 1 && !view.isLoading(); }));
    EXPECT_EQ(snackbarText(&view), QStringLiteral("Einladung abgelehnt."));
    EXPECT_EQ(rows().size(), 1);

    // The owner reads the answer in German on her own screen.
    EXPECT_EQ(emergencyContactSubtitle(runTask(client->listContacts(EmergencyStandIn::tokenOf("carla")))[0]),
              QStringLiteral("Status: abgelehnt - 2 von 3 müssen zustimmen"));

    // An invitation that is no longer open is refused with the server's text.
    SnackbarHost::of(&view)->hideCurrent();
    // The remaining invitation is the accepted one, whose row has no buttons any more, so the
    // action is called directly, with false for declining. The server refuses it, and the status
    // stays accepted.
    runTask(view._answerInvite(QString::fromStdString(view.invites()[0].value("id", "")), false));
    EXPECT_EQ(snackbarText(&view), QStringLiteral("Diese Einladung ist nicht mehr offen."));
    EXPECT_EQ(statusAt("anna"), QStringLiteral("accepted"));
}

TEST_F(EmergencyScreens, RecoveryTabExplainsSendsNothingAndClosesItsClient) {
    std::shared_ptr<EmergencyApiClient> own;
    // Keeping a reference to the client the tab is given makes it possible to see when the tab
    // closes it.
    auto tab = std::make_unique<EmergencyRecoveryScreen>([&own] {
        own = std::make_shared<EmergencyApiClient>();
        return own;
    });
    tab->show();
    EXPECT_FALSE(tab->infoLabel()->isVisible());
    tab->startButton()->click();
    const QString hint = QStringLiteral(
        "Bitte zuerst auf einem Zweit-Geraet einloggen, dort /api/emergency/recovery/request ausloesen und hier nur "
        "den Status pruefen. Selbst-Service aus Sperr-State wird in Phase 3 nachgezogen.");
    EXPECT_EQ(tab->info(), hint);
    EXPECT_TRUE(tab->infoLabel()->isVisible());
    // A second press leaves the same text: it is neither appended again nor switched off.
    tab->startButton()->click();
    EXPECT_EQ(tab->info(), hint);
    // Queued events run before the count, so that a request the clicks had put off would get its
    // chance to be sent.
    drainEvents();
    EXPECT_EQ(standIn.server->requests().size(), 0);
    ASSERT_TRUE(own);
    // The client stays open as long as the tab exists, even though nothing was sent with it, and
    // is closed when the tab is destroyed.
    EXPECT_FALSE(own->isClosed());
    tab.reset();
    EXPECT_TRUE(own->isClosed());
}
