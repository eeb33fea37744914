// Screenshots of the sharing screen, its dialogs and the QR scan page in both themes; not a
// check. Run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_sharing --gtest_also_run_disabled_tests
//       --gtest_filter='SharingScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/sharing/screen/AcceptInvitationDialog.h"
#include "app/sharing/screen/InvitationCodeDialog.h"
#include "app/sharing/screen/InvitationQrScanScreen.h"
#include "app/sharing/screen/InvitePersonDialog.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/sharing/SharingScreenFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>

using namespace lockmere;
using namespace lockmere::test;

namespace {

void save(QWidget* widget, const QString& name) {
    test::settleForShot();
    const QString path = QDir(shotsDir()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// The dialog over the window, as the user sees it.
void saveDialog(QWidget* root, QDialog* dialog, const QString& name) {
    dialog->show();
    test::settleForShot();
    // A dialog is a window of its own, so grabbing `root` leaves it out and it has to be painted
    // in by hand.
    QPixmap shot = root->grab();
    QPainter painter(&shot);
    // The difference of the two corners gives the dialog's place inside the picture: a window at
    // (100, 50) and a dialog at (180, 200) put it at (80, 150).
    painter.drawPixmap(dialog->geometry().topLeft() - root->geometry().topLeft(), dialog->grab());
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    EXPECT_TRUE(shot.save(QDir(shotsDir()).filePath(name + QStringLiteral(".png"))));
    // Closed again so that the next shot starts from the bare screen.
    dialog->reject();
    test::settleForShot();
}

}  // namespace

class SharingScreenshots : public SharingScreenFixture {
protected:
    // A member rather than a last line in the tests, so the dark theme comes back even when a test
    // ends early.
    const OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // the tests switch it
};

TEST_F(SharingScreenshots, DISABLED_AllScreens) {
    using Json = nlohmann::ordered_json;
    for (bool dark : {true, false}) {
        applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");

        // The order inside a round matters: hint, personal vault, then owner. pop() takes the
        // screen away so that the next openScreen() builds it from the changed cloud and vault.
        cloud->ownCloud = false;
        openScreen();
        save(root.get(), QStringLiteral("sharing-hint") + suffix);
        navigator->pop();

        cloud->ownCloud = true;
        cloud->pendingInvitations = jsonList(Json{{"invitationId", "i1"},
                                                  {"shareKey", "s1"},
                                                  {"vaultName", "Familie"},
                                                  {"ownerEmail", "owner@example.org"},
                                                  {"role", "editor"}});
        openScreen();
        save(root.get(), QStringLiteral("sharing-personal") + suffix);
        navigator->pop();

        // A copy of the record is changed and written back through the service. The copy stays
        // around to be turned back at the end of the round.
        VaultRecord record = *service->currentRecord();
        record.isShared = true;
        record.role = QStringLiteral("owner");
        runTask(service->updateVaultRecord(record));
        cloud->members = {{"members",
                           {{{"userId", "u1"}, {"email", "anna@example.org"}, {"role", "owner"}},
                            {{"userId", "u2"}, {"email", "ben@example.org"}, {"role", "editor"}}}},
                          {"pendingInvitations",
                           {{{"id", "p1"}, {"email", "cleo@example.org"}, {"expiresAt", "2027-03-05T10:00:00Z"}}}}};
        openScreen();
        // No pop() yet: the dialogs below are to be seen over the owner's screen.
        save(root.get(), QStringLiteral("sharing-owner") + suffix);

        saveDialog(root.get(), new InvitePersonDialog(root.get(), QString()),
                   QStringLiteral("sharing-invite") + suffix);
        saveDialog(root.get(),
                   new InvitationCodeDialog(root.get(), QStringLiteral("K7QX-M3PA-9WZD-HB4E"),
                                            QStringLiteral("ben@example.org")),
                   QStringLiteral("sharing-code") + suffix);
        // An empty callback is enough, because saveDialog() rejects the dialog and does not submit
        // it. The invitation is the one set for the personal shot of this round.
        auto* accept = new AcceptInvitationDialog(root.get(), cloud->pendingInvitations.first(),
                                                  QStringLiteral("K7QX-M3PA-9WZD-HB4E"), {});
        accept->passwordField()->setText(QStringLiteral("geheim"));
        saveDialog(root.get(), accept, QStringLiteral("sharing-accept") + suffix);
        navigator->pop();

        navigator->push(new InvitationQrScanScreen());
        save(root.get(), QStringLiteral("sharing-scan") + suffix);
        navigator->pop();
        // Turns the vault back into a personal one. Without this the light round would show the
        // owner's screen under the name sharing-personal.
        record.isShared = false;
        record.role.reset();
        runTask(service->updateVaultRecord(record));
        test::settleForShot();
    }
}

// The scanner keeps its black in both themes; at the two smallest window sizes.
TEST_F(SharingScreenshots, DISABLED_ScannerAtSmallSizes) {
    for (const QSize size : {QSize(380, 560), QSize(480, 720)}) {
        for (bool dark : {true, false}) {
            applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
            // Window and navigator are both resized before the push, so the page is laid out at
            // the small size from the start.
            root->resize(size);
            navigator->resize(size);
            navigator->push(new InvitationQrScanScreen());
            // Gives four pictures, such as sharing-scan-380-dark and sharing-scan-480-light. The
            // width alone tells the sizes apart.
            save(root.get(), QStringLiteral("sharing-scan-%1-%2").arg(size.width()).arg(dark ? "dark" : "light"));
            navigator->pop();
            test::settleForShot();
        }
    }
}
