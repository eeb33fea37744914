// End to end through the sharing screens of two devices against the stand-in backend: the owner
// converts and invites on the screen, the member accepts on the screen (by code or by link),
// entries travel both ways with the sync runs, and the owner removes the member on the screen.

#include "app/core/vault/VaultService.h"
#include "app/sharing/InviteLink.h"
#include "app/sharing/screen/AcceptInvitationDialog.h"
#include "app/sharing/screen/InvitationCodeDialog.h"
#include "app/sharing/screen/InvitePersonDialog.h"
#include "app/sharing/screen/SharingRow.h"
#include "app/sharing/screen/VaultSharingScreen.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "tests/shell/sharing/SharingDevices.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLabel>
#include <QLineEdit>

#include <map>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// The shown widget of type T named `name` below `parent`, or nullptr.
template <typename T = QAbstractButton>
T* shownChild(const QWidget* parent, const char* name) {
    for (T* widget : parent->findChildren<T*>(QString::fromLatin1(name))) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The titles of the shown rows named `name` (members, invitations).
QStringList rowTitles(const QWidget* screen, const char* name) {
    QStringList titles;
    for (SharingRow* row : screen->findChildren<SharingRow*>(QString::fromLatin1(name))) {
        if (row->isVisible())
            titles.append(row->title());
    }
    titles.sort();
    return titles;
}

}  // namespace

class SharingScreensEndToEnd : public SharingRoundTrip {
protected:
    // One device's window: a navigator on which the sharing screen is opened.
    struct Window {
        std::unique_ptr<QWidget> root;
        Navigator* navigator = nullptr;
    };

    void TearDown() override {
        closeVisibleDialogs();
        windows.clear();
        drainEvents();
        SharingRoundTrip::TearDown();
    }

    Window& windowOf(Device& device) {
        Window& window = windows[&device];
        if (!window.root) {
            window.root = std::make_unique<QWidget>();
            window.root->resize(480, 800);
            markOverlayRoot(window.root.get());
            window.navigator = new Navigator(window.root.get());
            window.navigator->resize(480, 800);
            window.navigator->push(new Page(QStringLiteral("/")));
            window.root->show();
        }
        return window;
    }

    // Opens the sharing screen on `device` (as the settings or a link do) and waits for its load.
    VaultSharingScreen* openSharing(Device& device, std::optional<QString> code = std::nullopt) {
        use(device);
        Window& window = windowOf(device);
        auto* screen = new VaultSharingScreen(*device.vault, device.cloud, std::move(code), nullptr, device.timers);
        window.navigator->push(screen);
        EXPECT_TRUE(waitUntil([screen] { return !screen->controller().isLoading(); }));
        drainEvents();
        return screen;
    }

    void closeSharing(Device& device) {
        windowOf(device).navigator->pop();
        drainEvents();
    }

    QString snackbarOf(Device& device) { return SnackbarHost::of(windowOf(device).root.get())->currentText(); }

    // Waits for the snackbar `text` on `device`; on a different one, says which.
    void expectSnackbar(Device& device, const QString& text) {
        EXPECT_TRUE(waitUntil([&] { return snackbarOf(device) == text; })) << snackbarOf(device).toStdString();
    }

    template <typename T>
    static T* waitForDialog() {
        T* dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (dialog = visibleDialogOf<T>()) != nullptr; }));
        return dialog;
    }

    // "Tresor teilen", then "Umwandeln" in the confirmation.
    void convertOnScreen(Device& owner, VaultSharingScreen* screen) {
        QAbstractButton* convert = shownChild(screen, "convertVault");
        ASSERT_NE(convert, nullptr);
        convert->click();
        AppDialog* confirm = waitForDialog<AppDialog>();
        ASSERT_NE(confirm, nullptr);
        shownChild(confirm, "confirmConvert")->click();
        expectSnackbar(owner, QStringLiteral("Tresor wird jetzt geteilt!"));
        ASSERT_TRUE(waitUntil([&] { return !screen->controller().isLoading(); }));
        drainEvents();
    }

    // "Person einladen" for `email`; returns the code the code dialog shows.
    QString inviteOnScreen(VaultSharingScreen* screen, const QString& email) {
        QAbstractButton* invite = shownChild(screen, "invitePerson");
        EXPECT_NE(invite, nullptr);
        if (!invite)
            return {};
        invite->click();
        InvitePersonDialog* dialog = waitForDialog<InvitePersonDialog>();
        if (!dialog)
            return {};
        shownChild<QLineEdit>(dialog, "recipientEmail")->setText(email);
        shownChild(dialog, "sendInvitation")->click();
        InvitationCodeDialog* shown = waitForDialog<InvitationCodeDialog>();
        if (!shown)
            return {};
        const QString code = shownChild<QLabel>(shown, "invitationCode")->text();
        shown->accept();
        drainEvents();
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().isLoading(); }));
        drainEvents();
        return code;
    }

    // Accepts the one incoming invitation on `member`'s screen: by its row's "Annehmen" and the
    // typed code, or through the screen opened with the invitation link.
    VaultSharingScreen* acceptOnScreen(Device& member, const QString& code, const QString& password, bool byLink) {
        VaultSharingScreen* screen = nullptr;
        if (byLink) {
            const std::optional<QString> linked = invitationCodeFromLink(inviteLink(code));
            EXPECT_EQ(linked, code);
            screen = openSharing(member, linked);
        } else {
            screen = openSharing(member);
            EXPECT_EQ(rowTitles(screen, "incomingInvitation").size(), 1);
            QAbstractButton* accept = shownChild(screen, "acceptInvitation");
            EXPECT_NE(accept, nullptr);
            if (!accept)
                return screen;
            accept->click();
        }
        AcceptInvitationDialog* dialog = waitForDialog<AcceptInvitationDialog>();
        if (!dialog)
            return screen;
        QLineEdit* codeField = shownChild<QLineEdit>(dialog, "invitationCode");
        if (byLink)
            EXPECT_EQ(codeField->text(), code);
        else
            codeField->setText(code.toLower());  // as typed by hand
        shownChild<QLineEdit>(dialog, "masterPassword")->setText(password);
        shownChild(dialog, "submitAcceptance")->click();
        return screen;
    }

    void unlockShared(Device& member, const VaultRecord& shared, const QString& password) {
        use(member);
        runTask(member.vault->switchVault(shared));
        if (member.vault->state() != VaultState::unlocked)
            runTask(member.vault->unlockWithPassword(password));
        ASSERT_EQ(member.vault->currentRecord()->id, shared.id);
    }

    void shareEndToEnd(bool byLink);

    std::map<const Device*, Window> windows;
};

void SharingScreensEndToEnd::shareEndToEnd(bool byLink) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    addEntry(anna, QStringLiteral("Router"));

    // Anna converts: the screen loads the new shared vault's lists and offers inviting.
    VaultSharingScreen* annaScreen = openSharing(anna);
    convertOnScreen(anna, annaScreen);
    EXPECT_EQ(shownChild<QLabel>(annaScreen, "loadError"), nullptr);
    ASSERT_NE(shownChild(annaScreen, "invitePerson"), nullptr);

    const QString code = inviteOnScreen(annaScreen, QStringLiteral("ben@example.org"));
    ASSERT_EQ(code.size(), 19);
    EXPECT_EQ(rowTitles(annaScreen, "pendingInvitation"), QStringList{"ben@example.org"});
    closeSharing(anna);

    // Ben accepts: the shared vault is stored with its contents before the screen says so.
    VaultSharingScreen* benScreen = acceptOnScreen(ben, code, QStringLiteral("ben-pw"), byLink);
    expectSnackbar(ben, QStringLiteral("Tresor \"Standard (anna@example.org)\" hinzugefuegt!"));
    ASSERT_EQ(ben.vault->records().size(), 2);
    const VaultRecord shared = ben.vault->records().last();
    EXPECT_EQ(shared.name, "Standard (anna@example.org)");
    EXPECT_TRUE(QFile::exists(vaultFilePath(shared.id)));
    // The used invitation leaves the list; Ben's own vault can still be shared.
    EXPECT_TRUE(waitUntil(
        [&] { return rowTitles(benScreen, "incomingInvitation").isEmpty() && shownChild(benScreen, "convertVault"); }));
    closeSharing(ben);

    // Entries travel both ways through the sync runs.
    unlockShared(ben, shared, QStringLiteral("ben-pw"));
    EXPECT_EQ(titlesOf(*ben.vault->data()), QStringList{"Router"});
    expectEntriesTravelBothWays(anna, ben);

    // Anna sees Ben as a member (her own row cannot be removed) and removes him.
    annaScreen = openSharing(anna);
    EXPECT_EQ(rowTitles(annaScreen, "member"), QStringList({"anna@example.org", "ben@example.org"}));
    EXPECT_TRUE(rowTitles(annaScreen, "pendingInvitation").isEmpty());
    QAbstractButton* remove = shownChild(annaScreen, "removeMember");
    ASSERT_NE(remove, nullptr);
    remove->click();
    AppDialog* confirm = waitForDialog<AppDialog>();
    ASSERT_NE(confirm, nullptr);
    shownChild(confirm, "confirmRemove")->click();
    expectSnackbar(anna, QStringLiteral("ben@example.org entfernt."));
    EXPECT_TRUE(waitUntil([&] { return rowTitles(annaScreen, "member") == QStringList{"anna@example.org"}; }))
        << rowTitles(annaScreen, "member").join(' ').toStdString();
    closeSharing(anna);

    // Ben's next sync leaves him without the vault.
    syncNow(ben);
    EXPECT_EQ(ben.vault->currentRecord()->id, "default");
    for (const VaultRecord& record : ben.vault->records())
        EXPECT_NE(record.id, shared.id);
    EXPECT_FALSE(QFile::exists(vaultFilePath(shared.id)));
}

TEST_F(SharingScreensEndToEnd, ConvertInviteAcceptByCodeEntriesBothWaysAndRemove) { shareEndToEnd(false); }

TEST_F(SharingScreensEndToEnd, ConvertInviteAcceptByLinkEntriesBothWaysAndRemove) { shareEndToEnd(true); }

TEST_F(SharingScreensEndToEnd, RetryLoadsOnceTheBackendAnswersAgain) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    // Nobody invited Anna; while `unreachable`, the connection breaks without an answer.
    bool unreachable = true;
    server->on("GET", "/api/invitations/pending", [&](const standin::Request&) {
        if (unreachable)
            return standin::Response::dropped();
        return standin::Response::json(200, {{"invitations", nlohmann::ordered_json::array()}});
    });

    VaultSharingScreen* screen = openSharing(anna);
    QLabel* error = shownChild<QLabel>(screen, "loadError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "Sharing-Daten konnten nicht geladen werden. Bitte versuche es erneut.");
    EXPECT_EQ(shownChild(screen, "convertVault"), nullptr);

    unreachable = false;
    shownChild(screen, "retryLoad")->click();
    ASSERT_TRUE(waitUntil([&] { return shownChild(screen, "convertVault") != nullptr; }));
    EXPECT_EQ(shownChild<QLabel>(screen, "loadError"), nullptr);

    // Right after converting, before any invitation, the lists load too.
    convertOnScreen(anna, screen);
    EXPECT_EQ(shownChild<QLabel>(screen, "loadError"), nullptr);
    EXPECT_NE(shownChild(screen, "invitePerson"), nullptr);
    closeSharing(anna);
}

// The backend accepted but its copy of the vault could not be fetched: the screen says so (not
// "hinzugefuegt"), and the sync after the next unlock brings the contents.
TEST_F(SharingScreensEndToEnd, AcceptedWithoutContentsTheNextSyncCompletesTheVault) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    addEntry(anna, QStringLiteral("Router"));
    VaultSharingScreen* annaScreen = openSharing(anna);
    convertOnScreen(anna, annaScreen);
    const QString code = inviteOnScreen(annaScreen, QStringLiteral("ben@example.org"));
    closeSharing(anna);

    bool unreachable = true;
    server->onPattern("GET", "/api/shared-vaults/{key}", [&](const standin::Request& request) {
        const auto& vaults = backend->state().sharedVaults;
        const auto vault = vaults.find(request.param(QStringLiteral("key")));
        if (unreachable || vault == vaults.end() || !vault->data)
            return standin::Response::dropped();
        return standin::Response{200, vault->data->toUtf8(), "application/json", 0, false};
    });
    acceptOnScreen(ben, code, QStringLiteral("ben-pw"), false);
    expectSnackbar(ben,
                   QStringLiteral("Einladung angenommen, aber der Inhalt von \"Standard (anna@example.org)\" konnte "
                                  "noch nicht geladen werden. Er wird bei der nächsten Synchronisation nachgeladen."));
    ASSERT_EQ(ben.vault->records().size(), 2);
    const VaultRecord shared = ben.vault->records().last();
    closeSharing(ben);

    unreachable = false;
    use(ben);
    ben.vault->lockAll();
    runTask(ben.vault->unlockWithPassword(QStringLiteral("ben-pw")));
    runTask(ben.vault->waitForBackgroundUnlock());
    syncNow(ben);
    unlockShared(ben, shared, QStringLiteral("ben-pw"));
    EXPECT_EQ(titlesOf(*ben.vault->data()), QStringList{"Router"});

    // From then on it is an ordinary member's copy: Ben's entry reaches Anna.
    addEntry(ben, QStringLiteral("Kamera"));
    syncNow(ben);
    syncNow(anna);
    EXPECT_EQ(titlesOf(*anna.vault->data()), QStringList({"Router", "Kamera"}));
}
