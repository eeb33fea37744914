/*
 * Collects an invitation code and the master password and passes them on with the invitation. The
 * code field is filled by typing, by the constructor's argument or by scanCode(); submit() is the
 * path that calls the accept action. Since done() empties both fields, submit() has to read them
 * before it closes the dialog.
 */
#include "app/sharing/screen/AcceptInvitationDialog.h"

#include "app/core/async/Detached.h"
#include "app/sharing/InviteLink.h"
#include "app/sharing/SharingTexts.h"
#include "app/sharing/screen/InvitationQrScanScreen.h"
#include "app/sharing/screen/SharingIcons.h"
#include "app/sharing/screen/SharingRow.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace lockmere {

// The scanner starts as the real scan screen; setScanner() can replace it before scanCode() runs.
AcceptInvitationDialog::AcceptInvitationDialog(QWidget* parent, nlohmann::ordered_json invitation,
                                               std::optional<QString> code, AcceptAction accept)
    : AppDialog(parent, QStringLiteral("Einladung annehmen")),
      invitation_(std::move(invitation)),
      accept_(std::move(accept)),
      scanner_(&InvitationQrScanScreen::scan) {
    // Reads the member, because the parameter has already been moved from. Without a vault name
    // the label shows just its prefix.
    auto* vault = new QLabel(QStringLiteral("Tresor: ") + jsonText(invitation_, "vaultName").value_or(QString()), this);
    vault->setFont(AppFonts::text(15, QFont::DemiBold));
    vault->setWordWrap(true);
    setBody(vault);
    auto* from = new QLabel(QStringLiteral("Von: ") + jsonText(invitation_, "ownerEmail").value_or(QString()), this);
    from->setWordWrap(true);
    from->setProperty("role", QStringLiteral("secondary"));
    setBody(from);

    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 8, 0, 0);
    rowLayout->setSpacing(8);
    code_ = new QLineEdit(row);
    code_->setObjectName(QStringLiteral("invitationCode"));
    code_->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX-XXXX"));
    code_->setAccessibleName(QStringLiteral("Einladungscode"));
    code_->setToolTip(QStringLiteral("Einladungscode"));
    // Also cuts text set by the program, so a prefilled or scanned code is held to 64 characters
    // too.
    code_->setMaxLength(64);
    code_->setText(code.value_or(QString()));
    rowLayout->addWidget(code_, 1);
    QAbstractButton* scan = makeRowIconButton(sharingIcons::qrScanner, ThemeColors::of(parent).primary,
                                              QStringLiteral("QR-Code scannen"), row);
    rowLayout->addWidget(scan);
    setBody(row);

    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("masterPassword"));
    SecretSelection::protect(password_);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("Dein Master-Passwort"));
    password_->setAccessibleName(QStringLiteral("Dein Master-Passwort"));
    setBody(password_);

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    QPushButton* acceptButton = addAction(QStringLiteral("Annehmen"), QDialog::Accepted, ActionStyle::filled);
    acceptButton->setObjectName(QStringLiteral("submitAcceptance"));
    // Removes the click connections to this dialog that exist so far; otherwise a click could
    // close it even when submit() refuses empty fields.
    disconnect(acceptButton, &QPushButton::clicked, this, nullptr);
    connect(acceptButton, &QPushButton::clicked, this, &AcceptInvitationDialog::submit);
    connect(password_, &QLineEdit::returnPressed, this, &AcceptInvitationDialog::submit);
    // A click handler cannot await, so the scan runs as a detached task.
    connect(scan, &QAbstractButton::clicked, this,
            [this] { runDetached(scanCode(), QStringLiteral("AcceptInvitationDialog.scanCode")); });
    // Focus goes to the first field still to be filled: the password when a code was given,
    // otherwise the code.
    QLineEdit* first = code ? password_ : code_;
    // Deferred to the event loop; with the field as context, the call is dropped if the field is
    // destroyed first.
    QTimer::singleShot(0, first, [first] { first->setFocus(); });
}

// Covers destruction without done(), for instance together with the parent. The fields still exist
// here, as child widgets are deleted later by the base destructor.
AcceptInvitationDialog::~AcceptInvitationDialog() {
    code_->clear();
    password_->clear();
}

void AcceptInvitationDialog::submit() {
    const QString code = code_->text().trimmed();
    const QString password = password_->text();  // as typed: blanks may belong to it
    // With either one missing the dialog stays open and nothing is sent.
    if (code.isEmpty() || password.isEmpty())
        return;
    // Local copies, because closing may lead to the dialog's deletion, and the action is called
    // after that without touching any member.
    const AcceptAction accept = accept_;
    const nlohmann::ordered_json invitation = invitation_;
    done(QDialog::Accepted);
    if (accept)
        accept(invitation, code, password);
}

QCoro::Task<void> AcceptInvitationDialog::scanCode() {
    QPointer<AcceptInvitationDialog> self(this);
    QPointer<QWidget> context = parentWidget();
    // The page is shown beneath the dialog's window: the dialog steps aside while it is up.
    hide();
    // The dialog can be destroyed while the scan is open, so self is tested before any member is
    // used again.
    const std::optional<QString> text = co_await scanner_(context ? context.data() : this);
    if (!self)
        co_return;
    // Comes back after a cancelled scan too, in which case the code already in the field is kept.
    show();
    if (text)
        code_->setText(invitationCodeFromScan(*text));
}

// QDialog's accept() and reject() both arrive here, so the fields are emptied whichever way the
// dialog is closed.
void AcceptInvitationDialog::done(int result) {
    code_->clear();
    password_->clear();
    AppDialog::done(result);
}

}  // namespace lockmere
