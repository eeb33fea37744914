// The sharing screen and its dialogs: what is offered to whom, the auto-accept of a link, the
// dialogs' checks and the QR scan page without a camera.

#include "app/core/crypto/InvitationCode.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/RecordingUrlLauncher.h"
#include "app/sharing/InviteLink.h"
#include "app/sharing/screen/AcceptInvitationDialog.h"
#include "app/sharing/screen/InvitationCodeDialog.h"
#include "app/sharing/screen/InvitationQrCode.h"
#include "app/sharing/screen/InvitationQrScanScreen.h"
#include "app/sharing/screen/InvitePersonDialog.h"
#include "app/sharing/screen/SharingRow.h"
#include "tests/sharing/SharingScreenFixture.h"

#include <QLineEdit>
#include <QUrlQuery>

using namespace lockmere;
using namespace lockmere::test;

namespace {

using Json = nlohmann::ordered_json;

// Builds a pending invitation as the fake cloud hands it out. The code itself is not in the
// record, only its hash, so a screen opened with a code has to compare hashes to find the
// invitation it belongs to. The share key follows from the id: "i1" gives "s-i1".
Json incoming(const char* id, const char* name, const QString& code) {
    return {{"invitationId", id},        {"shareKey", std::string("s-") + id},
            {"vaultName", name},         {"ownerEmail", "owner@example.org"},
            {"role", "editor"},          {"codeHash", codeHash(code).toStdString()},
            {"wrappedVaultKey", "AAAA"}, {"wrappingIv", "AAAA"},
            {"wrappingTag", "AAAA"}};
}

}  // namespace

class SharingScreen : public SharingScreenFixture {};

TEST_F(SharingScreen, AnotherProviderShowsOnlyTheHint) {
    cloud->ownCloud = false;
    VaultSharingScreen* screen = openScreen();
    const QStringList shown = texts(screen);
    EXPECT_TRUE(
        shown.contains("Vault-Sharing ist mit Tandrel Cloud möglich.\nVerbinde dich unter Einstellungen > Sync "
                       "mit Tandrel Cloud."));
    EXPECT_FALSE(shown.contains("Tresor teilen"));
    EXPECT_FALSE(shown.contains("Einladung empfangen"));
    EXPECT_NE(buttonNamed(screen, "Erneut versuchen"), nullptr);
    EXPECT_TRUE(cloud->calls.isEmpty());
}

TEST_F(SharingScreen, WhatEachRoleIsOffered) {
    // A personal vault: only converting.
    VaultSharingScreen* screen = openScreen();
    QStringList shown = texts(screen);
    EXPECT_TRUE(shown.contains("Aktueller Tresor: Standard"));
    EXPECT_TRUE(shown.contains("Tresor teilen"));
    EXPECT_FALSE(shown.contains("Person einladen"));

    // An editor (an accepted invitation, a company vault): no invite row, no lists.
    makeShared("editor");
    // The reply holds a member on purpose: if the screen asked for it, a list could appear. The
    // check on getVaultMembers below then shows that the role, not an empty answer, keeps the
    // lists away.
    cloud->members = {{"members", {{{"userId", "u1"}, {"email", "anna@example.org"}, {"role", "owner"}}}}};
    runTask(screen->controller().loadData());
    drainEvents();
    shown = texts(screen);
    EXPECT_TRUE(shown.contains("Geteilter Tresor"));
    EXPECT_TRUE(shown.contains("Rolle: Bearbeiter"));
    EXPECT_FALSE(shown.contains("Person einladen"));
    EXPECT_FALSE(shown.contains("Tresor teilen"));
    // The calls are joined into one string so that a name inside a longer entry is found too. This
    // has to stand before the owner's part, whose load does fetch the members.
    EXPECT_FALSE(cloud->calls.join(' ').contains("getVaultMembers"));

    // The owner: inviting, members and pending invitations.
    makeShared("owner");
    cloud->members = {
        {"members",
         {{{"userId", "u1"}, {"email", "anna@example.org"}, {"role", "owner"}},
          {{"userId", "u2"}, {"email", "ben@example.org"}}}},
        {"pendingInvitations", {{{"id", "p1"}, {"email", "cleo@example.org"}, {"expiresAt", "2027-03-05T10:00:00Z"}}}}};
    runTask(screen->controller().loadData());
    drainEvents();
    shown = texts(screen);
    EXPECT_TRUE(shown.contains("Person einladen"));
    EXPECT_TRUE(shown.contains("Mitglieder (2)"));
    EXPECT_TRUE(shown.contains("Unbekannt"));  // a member without a role
    EXPECT_TRUE(shown.contains("Ausstehende Einladungen (1)"));
    EXPECT_TRUE(shown.contains("Laeuft ab: 5.3.2027"));
    // A remove button on every member's row but the owner's own.
    QStringList removable;
    // Hidden rows are passed over, so what counts is what the user can click. Ben's missing role
    // does not make his row the owner's, so it keeps its button.
    for (auto* row : screen->findChildren<SharingRow*>())
        if (row->isVisible() && row->findChild<QAbstractButton*>(QStringLiteral("removeMember")))
            removable.append(row->title());
    EXPECT_EQ(removable, QStringList({"ben@example.org"}));
}

TEST_F(SharingScreen, AnInvitationLinkOpensTheAcceptDialogOnce) {
    const QString code = QStringLiteral("ABCD-EFGH-JKLM-NP23");
    // The first invitation belongs to another code, so a screen that simply took the first entry
    // would show "Familie". The match has to go by the hash and find "Arbeit", the second entry.
    cloud->pendingInvitations =
        jsonList(incoming("i1", "Familie", QStringLiteral("ZZZZ-ZZZZ-ZZZZ-ZZZZ")), incoming("i2", "Arbeit", code));
    VaultSharingScreen* screen = openScreen(code);
    ASSERT_TRUE(waitUntil([] { return visibleDialogOf<AcceptInvitationDialog>() != nullptr; }));
    auto* dialog = visibleDialogOf<AcceptInvitationDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->codeField()->text(), code);
    EXPECT_TRUE(texts(dialog).contains("Tresor: Arbeit"));
    // Closing without accepting leaves the invitation pending, so the next load finds the same
    // match again and must still keep the dialog shut.
    dialog->reject();
    drainEvents();

    runTask(screen->controller().loadData());  // later loads do not open it again
    drainEvents();
    EXPECT_EQ(visibleDialogOf<AcceptInvitationDialog>(), nullptr);
}

TEST_F(SharingScreen, TheInviteDialogTrimsAndChecksTheRecipient) {
    auto* proposed = new InvitePersonDialog(root.get(), QStringLiteral("anna@example.org"));
    proposed->show();
    EXPECT_FALSE(proposed->senderField()->isVisible());
    // Empty, blank after trimming, and without an @. A refused input leaves the dialog open with
    // no result, so the same dialog takes the next attempt.
    for (const char* refused : {"", "    ", "ben.example.org"}) {
        proposed->recipientField()->setText(QString::fromUtf8(refused));
        proposed->submit();
        EXPECT_TRUE(proposed->isVisible()) << refused;
        EXPECT_FALSE(proposed->result().has_value());
        EXPECT_EQ(snackbarText(), "Gueltige E-Mail erforderlich");
    }
    proposed->recipientField()->setText(QStringLiteral("  ben@example.org "));
    proposed->submit();
    ASSERT_TRUE(proposed->result().has_value());
    EXPECT_EQ(proposed->result()->email, "ben@example.org");
    EXPECT_EQ(proposed->result()->senderEmail, "anna@example.org");
    EXPECT_TRUE(proposed->recipientField()->text().isEmpty());  // emptied on close
    delete proposed;

    // Lives on the stack though it has a parent: it is destroyed at the end of the test, before
    // `root`, and takes itself out of the parent's children, so it is not deleted twice.
    InvitePersonDialog blank(root.get(), QString());
    blank.show();
    EXPECT_TRUE(blank.senderField()->isVisible());
}

TEST_F(SharingScreen, TheAcceptDialogPassesTheTrimmedCodeAndThePasswordAsTyped) {
    std::optional<std::pair<QString, QString>> accepted;
    auto* dialog = new AcceptInvitationDialog(
        root.get(), incoming("i1", "Familie", QString()), std::nullopt,
        [&](const Json&, QString code, QString password) { accepted = std::make_pair(code, password); });
    // With this attribute a dialog deletes itself once it closes, so the pointer is not touched
    // after the last submit().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->codeField()->setText(QStringLiteral("  ABCD-EFGH-JKLM-NP23 "));
    dialog->submit();  // no password: nothing happens
    EXPECT_FALSE(accepted.has_value());
    EXPECT_TRUE(dialog->isVisible());

    // A scanned invitation link fills in its code alone.
    dialog->setScanner([](QWidget*) -> QCoro::Task<std::optional<QString>> {
        // The scanner hands back the whole link, so the code in the field shows that scanCode()
        // has taken the link apart: .../invite/WXYZ-2345-6789-ABCD becomes WXYZ-2345-6789-ABCD.
        co_return inviteLink(QStringLiteral("WXYZ-2345-6789-ABCD"));
    });
    runTask(dialog->scanCode());
    EXPECT_EQ(dialog->codeField()->text(), "WXYZ-2345-6789-ABCD");
    dialog->setScanner([](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("kein Link"); });
    runTask(dialog->scanCode());
    // Text that is no invitation link goes into the field unchanged instead of being dropped.
    EXPECT_EQ(dialog->codeField()->text(), "kein Link");

    dialog->codeField()->setText(QStringLiteral("  ABCD-EFGH-JKLM-NP23 "));
    dialog->passwordField()->setText(QStringLiteral(" geheim "));
    dialog->submit();
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->first, "ABCD-EFGH-JKLM-NP23");
    // Blanks can be part of a password, so trimming it the way the code is trimmed would change
    // the password.
    EXPECT_EQ(accepted->second, " geheim ");
}

TEST_F(SharingScreen, TheCodeDialogCopiesAndShares) {
    auto launcher = std::make_shared<RecordingUrlLauncher>();
    // The environment is shared by the whole program, which is why the last line of the test takes
    // the launcher out again.
    Environment::current().urlLauncher = launcher;
    const QString code = QStringLiteral("ABCD-EFGH-JKLM-NP23");
    auto* dialog = new InvitationCodeDialog(root.get(), code, QStringLiteral("ben@example.org"));
    dialog->show();
    EXPECT_EQ(dialog->codeLabel()->text(), code);
    EXPECT_EQ(invitationCodeFromScan(*decodeQrCode(dialog->qrLabel()->pixmap().toImage())), code);

    dialog->copyCode();
    drainEvents();
    EXPECT_EQ(clipboard->text, code);
    EXPECT_TRUE(ClipboardService::hasPendingClear());
    EXPECT_EQ(snackbarText(), "Code kopiert! (wird nach 60s gelöscht)");

    // Makes the clipboard refuse, so the message has to change. It is switched back before
    // shareCode(), which copies its text as well.
    clipboard->failing = true;
    dialog->copyCode();
    drainEvents();
    EXPECT_EQ(snackbarText(), "Kopieren fehlgeschlagen");
    clipboard->failing = false;

    dialog->shareCode();
    drainEvents();
    EXPECT_EQ(clipboard->text, InvitationCodeDialog::shareText(code));
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_EQ(launcher->opened.first().scheme(), "mailto");
    EXPECT_EQ(launcher->opened.first().path(), "ben@example.org");
    EXPECT_TRUE(QUrlQuery(launcher->opened.first()).queryItemValue("body", QUrl::FullyDecoded).contains(code));
    dialog->accept();
    // The dialog still exists after accept(), which lets the test see that the code has left the
    // label.
    EXPECT_TRUE(dialog->codeLabel()->text().isEmpty());
    delete dialog;
    Environment::current().urlLauncher = nullptr;
}

TEST_F(SharingScreen, TheScanPageWithoutACameraTakesAnImageAndOnlyTheFirstCode) {
    auto* page = new InvitationQrScanScreen();
    navigator->push(page);
    drainEvents();
    EXPECT_FALSE(page->hasCamera());
    EXPECT_TRUE(texts(page).contains("Keine Kamera gefunden."));
    EXPECT_NE(buttonNamed(page, "Bild auswählen"), nullptr);
    QStringList read;
    QObject::connect(page, &InvitationQrScanScreen::codeRead, [&](const QString& text) { read << text; });

    // An image without a code says so; one with a code ends the page with its text.
    const QString blank = folder.filePath("blank.png");
    QImage white(120, 120, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(blank));
    page->reportImageFile(blank);
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(snackbarText(), "Kein QR-Code im Bild gefunden.");

    const QString link = inviteLink(QStringLiteral("ABCD-EFGH-JKLM-NP23"));
    const QString qr = folder.filePath("qr.png");
    ASSERT_TRUE(drawInvitationQrCode(link).save(qr));
    // Takes the place of the file dialog, which would wait for a user; chooseImage() awaits it and
    // reads the file it names.
    page->setImagePicker([qr](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return qr; });
    runTask(page->chooseImage());
    page->reportCodes({QStringLiteral("zweiter"), QStringLiteral("dritter")});
    EXPECT_EQ(read, QStringList{link});

    // Reports after the first code, and empty ones, change nothing.
    auto* fresh = new InvitationQrScanScreen();
    QStringList freshRead;
    QObject::connect(fresh, &InvitationQrScanScreen::codeRead, [&](const QString& text) { freshRead << text; });
    fresh->reportCodes({});
    // An empty first entry discards the whole report: "x" does not move up in its place.
    fresh->reportCodes({QString(), QStringLiteral("x")});
    // Of several codes in one report the first counts, and it closes the page to further ones, so
    // "b" and "c" are both ignored.
    fresh->reportCodes({QStringLiteral("a"), QStringLiteral("b")});
    fresh->reportCodes({QStringLiteral("c")});
    EXPECT_EQ(freshRead, QStringList{"a"});
    delete fresh;
}

TEST_F(SharingScreen, ScanningFromTheAcceptDialogReturnsTheCodeOrNothing) {
    // The task is kept unfinished while the page is open. drainEvents() lets the page become the
    // current one before the test looks for it.
    auto scanning = InvitationQrScanScreen::scan(navigator->currentPage());
    drainEvents();
    auto* page = qobject_cast<InvitationQrScanScreen*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    page->reportCodes({inviteLink(QStringLiteral("ABCD-EFGH-JKLM-NP23"))});
    // scan() returns the text as read, here the whole link; taking out the code is left to
    // scanCode() of the dialog.
    EXPECT_EQ(runTask(std::move(scanning)), inviteLink(QStringLiteral("ABCD-EFGH-JKLM-NP23")));
    drainEvents();
    EXPECT_EQ(navigator->depth(), 1);  // the page is gone

    auto leaving = InvitationQrScanScreen::scan(navigator->currentPage());
    drainEvents();
    // Leaving without a code has to end the waiting task with an empty result, or the caller's
    // coroutine would hang.
    navigator->pop();  // the back button
    EXPECT_EQ(runTask(std::move(leaving)), std::nullopt);
}
