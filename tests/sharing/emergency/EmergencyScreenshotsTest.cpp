// Screenshots of the emergency screens and their dialogs for looking at them, not a check:
// disabled by default, run
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_sharing --gtest_also_run_disabled_tests
//       --gtest_filter='*EmergencyScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/platform/network/PinnedHttpClient.h"
#include "app/sharing/emergency/AddEmergencyContactDialog.h"
#include "app/sharing/emergency/ConfirmMasterPasswordDialog.h"
#include "app/sharing/emergency/EmergencyApiClient.h"
#include "app/sharing/emergency/EmergencyContactsScreen.h"
#include "app/sharing/emergency/EmergencyInvitesScreen.h"
#include "app/sharing/emergency/EmergencyRecoveryScreen.h"
#include "app/sharing/emergency/WaitHoursDialog.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/sharing/emergency/EmergencyStandIn.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WidgetTestSupport.h"

#include <QDir>
#include <QLineEdit>

namespace lockmere {
namespace {

using namespace test;

// Returns the visible top-level dialog of type T, or null if none is there when the wait ends, so
// callers check the result with ASSERT_NE before using it. An empty name accepts any object name;
// plain AppDialogs are told apart by theirs, such as removeContactDialog.
template <typename T = AppDialog>
T* shownDialog(const QString& name = {}) {
    T* found = nullptr;
    waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The loop does not stop at a match, so with several matching dialogs open the last
            // one in Qt's list is returned.
            auto* dialog = qobject_cast<T*>(widget);
            if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

class EmergencyScreenshots : public VaultServiceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AppFonts::load();
        applyAppTheme(GetParam() ? buildDarkTheme() : buildLightTheme());
        VaultServiceTest::SetUp();
        ASSERT_TRUE(standIn.start());
        client = std::make_unique<EmergencyApiClient>(nullptr, preferences.get());
    }
    // Takes things down in reverse: dialogs left open by a failed assertion first, then the
    // client, which was given a raw pointer to the base fixture's preferences, then the server,
    // and the base fixture last.
    void TearDown() override {
        closeVisibleDialogs();
        client.reset();
        standIn.stop();
        VaultServiceTest::TearDown();
    }
    // Writes one PNG per theme: "emergency-recovery" becomes emergency-recovery-dark.png or
    // emergency-recovery-light.png. A failed write is only an EXPECT, so the remaining shots are
    // still taken.
    void save(QWidget* widget, const QString& name) {
        test::settleForShot();
        const QString path =
            QDir(shotsDir()).filePath(name + (GetParam() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    // The lambda owns a copy of the token, so the screen can call it at any time without depending
    // on the name pointer.
    EmergencySessionToken tokenFor(const char* name) {
        const QString token = EmergencyStandIn::tokenOf(name);
        return [token] { return std::optional<QString>(token); };
    }
    // Uploads only the public half of a new key pair for the account and returns the whole pair,
    // because addContact later needs the owner's pair.
    EmergencyKeyPair publish(const char* name) {
        EmergencyKeyPair pair = emergency::generateKeyPair();
        runTask(client->putEmergencySettings(EmergencyStandIn::tokenOf(name),
                                             Json{{"publicKey", json::toStd(pair.publicKey)}}));
        return pair;
    }

    EmergencyStandIn standIn;
    std::unique_ptr<EmergencyApiClient> client;
    // Runs when the fixture is destroyed, after TearDown, and puts the dark theme back even after
    // a light run, so later tests in the same process do not inherit the light one.
    const OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // set in SetUp
};

TEST_P(EmergencyScreenshots, DISABLED_ContactsScreen) {
    {
        // A session without a token is the signed-out case. The block destroys this screen before
        // the next one is built.
        EmergencyContactsScreen signedOut([] { return std::optional<QString>(); }, service.get());
        signedOut.resize(420, 600);
        signedOut.show();
        // Loading is asynchronous; a shot taken earlier would show the loading state.
        waitUntil([&] { return !signedOut.isLoading(); });
        save(&signedOut, QStringLiteral("emergency-contacts-signed-out"));
    }
    // This must come before anna's key is published below, as the shot shows the screen while she
    // has none.
    EmergencyContactsScreen setup(tokenFor("anna"), service.get());
    setup.resize(420, 600);
    setup.show();
    waitUntil([&] { return !setup.isLoading(); });
    save(&setup, QStringLiteral("emergency-contacts-setup"));

    // The coroutine runs until it waits for its dialog, so the task is kept while the dialog is
    // photographed. Rejecting the dialog lets it continue, and runTask finishes it while the
    // screen still exists. The other dialog shots follow the same pattern.
    QCoro::Task<void> asking = setup._setupEmergencyKey();
    auto* password = shownDialog<ConfirmMasterPasswordDialog>();
    ASSERT_NE(password, nullptr);
    password->passwordField()->setText(QStringLiteral("geheim"));
    save(password, QStringLiteral("emergency-password-dialog"));
    password->reject();
    runTask(std::move(asking));

    // Anna with three contacts, one of them removed.
    const EmergencyKeyPair owner = publish("anna");
    EmergencyApiClient::VaultKeys keys;
    keys.emplace_back(QStringLiteral("default"), randomBytes32());
    for (const char* name : {"bert", "carla.mueller-langname", "dora"}) {
        const QString email = QString::fromLatin1(name) + QStringLiteral("@example.org");
        if (!standIn.backend->state().accounts.contains(email)) {
            standin::BackendState::Account account;
            account.userId = QStringLiteral("u-") + QString::fromLatin1(name);
            account.email = email;
            standIn.backend->state().accounts.insert(email, account);
        }
        // Only the public key is used; no contact signs in during this test, so the private half
        // can be dropped.
        const EmergencyKeyPair contact = emergency::generateKeyPair();
        runTask(client->addContact(keys, EmergencyStandIn::tokenOf("anna"), email, contact.publicKey, 3, owner,
                                   QStringLiteral("default"), keys[0].second, 2));
    }
    const QList<Json> contacts = runTask(client->listContacts(EmergencyStandIn::tokenOf("anna")));
    // Ids are read back from the server's list. Index 2 is the third entry in listing order and
    // needs all three additions to have succeeded.
    runTask(client->deleteContact(EmergencyStandIn::tokenOf("anna"), json::requireString(contacts[2], "id")));

    EmergencyContactsScreen list(tokenFor("anna"), service.get());
    list.resize(420, 600);
    list.show();
    waitUntil([&] { return !list.isLoading(); });
    save(&list, QStringLiteral("emergency-contacts-list"));

    QCoro::Task<void> adding = list._addContact();
    auto* add = shownDialog<AddEmergencyContactDialog>();
    ASSERT_NE(add, nullptr);
    add->emailField()->setText(QStringLiteral("emil@example.org"));
    save(add, QStringLiteral("emergency-add-dialog"));
    add->reject();
    runTask(std::move(adding));

    QCoro::Task<void> waiting = list._editWaitHours();
    auto* hours = shownDialog<WaitHoursDialog>();
    ASSERT_NE(hours, nullptr);
    save(hours, QStringLiteral("emergency-wait-hours-dialog"));
    hours->reject();
    runTask(std::move(waiting));

    // The dialog is rejected below, so the id need not come from the list above.
    QCoro::Task<void> removing = list._removeContact(QStringLiteral("x"));
    auto* remove = shownDialog(QStringLiteral("removeContactDialog"));
    ASSERT_NE(remove, nullptr);
    save(remove, QStringLiteral("emergency-remove-dialog"));
    remove->reject();
    runTask(std::move(removing));

    // The error snackbar over the list.
    QCoro::Task<void> invalid = list._editWaitHours();
    // The earlier wait-hours dialog was rejected and is no longer visible, so the search finds the
    // new one.
    hours = shownDialog<WaitHoursDialog>();
    ASSERT_NE(hours, nullptr);
    hours->hoursField()->setText(QStringLiteral("500"));
    hours->saveButton()->click();
    // The flow is finished before the shot, because the snackbar is its result and appears over
    // the list, not in the dialog.
    runTask(std::move(invalid));
    save(&list, QStringLiteral("emergency-contacts-error-snackbar"));
}

TEST_P(EmergencyScreenshots, DISABLED_KeyDialogs) {
    // The damaged-key dialog as the screen shows it, over a key that does not decode.
    EncryptedPrivateKey damaged;
    // "#" is outside the base64 alphabet, so this field cannot be decoded.
    damaged.data = QStringLiteral("#nicht-base64");
    // This value and the tag are well-formed base64, which leaves the data field as the one that
    // does not decode.
    damaged.iv = QStringLiteral("AAAAAAAAAAAAAAAA");
    damaged.tag = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==");
    damaged.kdf = minimumKdf();
    runTask(client->putEmergencySettings(EmergencyStandIn::tokenOf("anna"),
                                         Json{{"publicKey", json::toStd(emergency::generateKeyPair().publicKey)},
                                              {"encryptedPrivateKey", damaged.toJson()}}));
    EmergencyContactsScreen screen(tokenFor("anna"), service.get());
    screen.resize(420, 600);
    screen.show();
    waitUntil([&] { return !screen.isLoading(); });
    QCoro::Task<void> setup = screen._setupEmergencyKey();
    auto* password = shownDialog<ConfirmMasterPasswordDialog>();
    ASSERT_NE(password, nullptr);
    password->passwordField()->setText(QStringLiteral("geheim"));
    // Unlike in the contacts test, the dialog is accepted, so the setup goes on to the stored key
    // and opens the second dialog.
    password->okButton()->click();
    auto* corrupt = shownDialog(QStringLiteral("corruptKeyDialog"));
    ASSERT_NE(corrupt, nullptr);
    save(corrupt, QStringLiteral("emergency-corrupt-key-dialog"));
    corrupt->reject();
    runTask(std::move(setup));
}

TEST_P(EmergencyScreenshots, DISABLED_InvitesScreen) {
    {
        // Taken before the block below adds bert's invites; afterwards his list would no longer be
        // empty.
        EmergencyInvitesScreen empty(tokenFor("bert"));
        empty.resize(420, 500);
        empty.show();
        waitUntil([&] { return !empty.isLoading(); });
        save(&empty, QStringLiteral("emergency-invites-empty"));
    }
    {
        const EmergencyKeyPair bert = publish("bert");
        EmergencyApiClient::VaultKeys keys;
        keys.emplace_back(QStringLiteral("default"), randomBytes32());
        // Each owner publishes a key and adds bert under the same public key, which gives his list
        // two entries, one from anna and one from carla.
        for (const char* owner : {"anna", "carla"}) {
            const EmergencyKeyPair pair = publish(owner);
            runTask(client->addContact(keys, EmergencyStandIn::tokenOf(owner), QStringLiteral("bert@example.org"),
                                       bert.publicKey, 3, pair, QStringLiteral("default"), keys[0].second, 2));
        }
        EmergencyInvitesScreen listed(tokenFor("bert"));
        listed.resize(420, 500);
        listed.show();
        waitUntil([&] { return !listed.isLoading(); });
        save(&listed, QStringLiteral("emergency-invites-list"));
    }
    {
        EmergencyInvitesScreen refused([] { return std::optional<QString>(QStringLiteral("abgelaufen")); });
        refused.resize(420, 500);
        refused.show();
        waitUntil([&] { return !refused.isLoading(); });
        save(&refused, QStringLiteral("emergency-invites-error"));
    }
    // Closing the server comes last, since every earlier shot in this test needs it to answer. The
    // wait below also ends after a failed request.
    standIn.server->close();
    EmergencyInvitesScreen offline(tokenFor("bert"));
    offline.resize(420, 500);
    offline.show();
    waitUntil([&] { return !offline.isLoading(); });
    save(&offline, QStringLiteral("emergency-invites-offline"));
}

// This screen gets no session or client and is photographed without waiting for a load. Both shots
// use the same widget, before and after the recovery is started.
TEST_P(EmergencyScreenshots, DISABLED_RecoveryTab) {
    EmergencyRecoveryScreen tab;
    tab.resize(420, 600);
    tab.show();
    save(&tab, QStringLiteral("emergency-recovery"));
    tab._startRecovery();
    save(&tab, QStringLiteral("emergency-recovery-info"));
}

// Bool() yields false and then true, so each test runs as Light and then as Dark, for example
// Themes/EmergencyScreenshots.DISABLED_KeyDialogs/Light. The prefix is why the filter needs its
// leading asterisk.
INSTANTIATE_TEST_SUITE_P(Themes, EmergencyScreenshots, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace lockmere
