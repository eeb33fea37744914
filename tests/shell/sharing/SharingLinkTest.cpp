// End to end through the stand-in backend: an invitation link opened on the invitee's device
// leads through the sharing screen's accept dialog to a member the owner sees.

#include "app/sharing/InviteLink.h"
#include "app/sharing/SharingTexts.h"
#include "app/sharing/screen/AcceptInvitationDialog.h"
#include "app/sharing/screen/VaultSharingScreen.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "tests/shell/sharing/SharingDevices.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLineEdit>

using namespace lockmere;
using namespace lockmere::test;

// Both devices live in one process, so the test switches the environment to whichever device acts
// next. Ben's screen runs its own controller over his vault and cloud, and ben.sharing takes no
// part in the acceptance.
TEST_F(SharingRoundTrip, AnInvitationLinkOpenedOnTheOtherDeviceAcceptsThroughTheScreen) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    // Adding Ben left the environment on his folder and stores, so it must return to Anna before
    // her vault is converted.
    use(anna);
    runTask(anna.sharing->convertToShared());
    const InviteOutcome invited = runTask(anna.sharing->sendInvitation({"ben@example.org", ""}));
    ASSERT_TRUE(invited.code.has_value());

    // The link as it arrives on Ben's desktop.
    use(ben);
    const std::optional<QString> linked = invitationCodeFromLink(inviteLink(*invited.code));
    ASSERT_EQ(linked, invited.code);
    QWidget root;
    root.resize(480, 800);
    markOverlayRoot(&root);
    // Parented to root, a local, so the widgets are gone before TearDown frees the vault the
    // screen refers to.
    auto* navigator = new Navigator(&root);
    navigator->resize(480, 800);
    navigator->push(new Page(QStringLiteral("/")));
    root.show();
    auto* screen = new VaultSharingScreen(*ben.vault, ben.cloud, linked);
    navigator->push(screen);
    AcceptInvitationDialog* dialog = nullptr;
    // The condition also stores the dialog it finds, so the pointer comes from the poll that
    // succeeded.
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialogOf<AcceptInvitationDialog>()) != nullptr; }));
    EXPECT_EQ(dialog->codeField()->text(), *invited.code);
    dialog->passwordField()->setText(QStringLiteral("ben-pw"));
    dialog->submit();
    // Submitting only starts the acceptance. Ben's registry grows from his own vault to two
    // records, and the invitation list is awaited separately because it need not empty at the same
    // moment.
    ASSERT_TRUE(waitUntil([&] { return ben.vault->records().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return screen->controller().incomingInvitations().isEmpty(); }));
    const VaultRecord shared = ben.vault->records().last();
    EXPECT_TRUE(shared.isShared);
    EXPECT_EQ(shared.role, "editor");
    EXPECT_TRUE(QFile::exists(vaultFilePath(shared.id)));

    // Anna's member list now holds Ben.
    use(anna);
    // Anna's controller still holds what it knew before Ben accepted, so it has to load again.
    runTask(anna.sharing->loadData());
    QStringList emails;
    for (const auto& member : anna.sharing->members())
        emails << jsonText(member, "email").value_or(QString());
    emails.sort();
    EXPECT_EQ(emails, QStringList({"anna@example.org", "ben@example.org"}));
    EXPECT_TRUE(anna.sharing->pendingInvitations().isEmpty());
    navigator->pop();
    drainEvents();
}
