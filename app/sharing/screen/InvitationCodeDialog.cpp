/*
 * Shows a new invitation code as text and as a QR code and offers to copy or share it. Both
 * buttons work from codeText_, not from the visible label, and go through copy(), which fills the
 * clipboard and reports the outcome; sharing also opens a prepared e-mail. done() clears what is
 * visible, while codeText_ lasts until the destructor.
 */
#include "app/sharing/screen/InvitationCodeDialog.h"

#include "app/core/async/Detached.h"
#include "app/core/crypto/Wipe.h"
#include "app/platform/ui/UrlLauncher.h"
#include "app/sharing/InviteLink.h"
#include "app/sharing/screen/InvitationQrCode.h"
#include "app/sharing/screen/SharingIcons.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Gives both buttons the same look; the caller connects the click.
QPushButton* iconTextButton(char16_t icon, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(glyphIcon(icon, ThemeColors::of(parent).primary), text, parent);
    button->setAccessibleName(text);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

InvitationCodeDialog::InvitationCodeDialog(QWidget* parent, const QString& code, const QString& email)
    : AppDialog(parent, QStringLiteral("Einladungscode")), codeText_(code), email_(email) {
    const ThemeColors& colors = ThemeColors::of(parent);
    auto* intro = new QLabel(QStringLiteral("Sende diesen Code an %1:").arg(email), this);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
    setBody(intro);

    qr_ = new QLabel(this);
    qr_->setAlignment(Qt::AlignCenter);
    // The image holds the invitation link rather than the bare code, built by the same call that
    // shareText() uses for the message.
    qr_->setPixmap(QPixmap::fromImage(drawInvitationQrCode(inviteLink(code))));
    qr_->setAccessibleName(QStringLiteral("QR-Code der Einladung"));
    setBody(qr_);

    code_ = new QLabel(code, this);
    code_->setObjectName(QStringLiteral("invitationCode"));
    SecretSelection::protect(code_);
    // A QLabel's text cannot be selected by default; this lets the user mark the code by hand.
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code_->setAlignment(Qt::AlignCenter);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(22);
    mono.setBold(true);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    code_->setFont(mono);
    code_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 12px; }")
                             .arg(cssColor(colors.onSurface), cssColor(withOpacity(colors.primary, 0.10))));
    setBody(code_);

    // Fixed text: the dialog is given no expiry, so a different validity period has to be changed
    // here as well.
    auto* validity = new QLabel(QStringLiteral("Gueltig fuer 7 Tage"), this);
    validity->setAlignment(Qt::AlignCenter);
    validity->setFont(AppFonts::text(12));
    validity->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
    setBody(validity);

    QPushButton* copyButton = iconTextButton(sharingIcons::copy, QStringLiteral("Kopieren"), this);
    connect(copyButton, &QPushButton::clicked, this, &InvitationCodeDialog::copyCode);
    addActionButton(copyButton);
    QPushButton* shareButton = iconTextButton(sharingIcons::share, QStringLiteral("Teilen"), this);
    connect(shareButton, &QPushButton::clicked, this, &InvitationCodeDialog::shareCode);
    addActionButton(shareButton);
    addAction(QStringLiteral("Fertig"), QDialog::Accepted, ActionStyle::filled);
}

// Held until now because the copy and share actions need the code for as long as the dialog
// exists.
InvitationCodeDialog::~InvitationCodeDialog() { wipe(codeText_); }

QString InvitationCodeDialog::shareText(const QString& code) {
    // The two-argument arg() fills both places in one pass, so a percent sign within the code or
    // link is not taken for a place marker.
    return QStringLiteral("Lockmere Einladung: %1\n\nOder scanne den Link: %2").arg(code, inviteLink(code));
}

// Builds mailto:<email> with subject and body as query items, so the mail program opens a draft
// that the user still has to send.
QUrl InvitationCodeDialog::shareMailLink(const QString& email, const QString& code) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(email);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Lockmere Einladung"));
    // Line breaks in a mailto body are written as CR LF. The replacement works on a copy, and the
    // clipboard text keeps its plain line feeds.
    query.addQueryItem(QStringLiteral("body"),
                       QString(shareText(code)).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    url.setQuery(query);
    return url;
}

// The 60s in the message is fixed text, while the actual delay is clipboardClearSeconds in copy();
// a change to one needs a change to the other.
void InvitationCodeDialog::copyCode() {
    runDetached(copy(codeText_, QStringLiteral("Code kopiert! (wird nach 60s gelöscht)")),
                QStringLiteral("InvitationCodeDialog.copy"));
}

void InvitationCodeDialog::shareCode() {
    // No share sheet here: the text goes to the clipboard and into a new e-mail.
    runDetached(copy(shareText(codeText_), QStringLiteral("Einladung kopiert! (wird nach 60s gelöscht)")),
                QStringLiteral("InvitationCodeDialog.share"));
    // Does not wait for the clipboard result, so the e-mail is requested even when copying fails.
    UrlLauncher::instance().openExternal(shareMailLink(email_, codeText_));
}

// Both strings are taken by value because the coroutine outlives the click that started it;
// references to the caller's temporaries would dangle after the first suspension.
QCoro::Task<void> InvitationCodeDialog::copy(QString text, QString confirmation) {
    // Taken before the first suspension, while the dialog surely exists; it turns null if the
    // dialog is destroyed during the wait.
    QPointer<InvitationCodeDialog> self(this);
    bool copied = true;
    try {
        co_await ClipboardService::copyWithAutoClear(text, clipboardClearSeconds);
    } catch (const std::exception&) {
        // The failure is kept as a flag, so the text is still wiped and the user gets a message
        // instead of the exception ending the task.
        copied = false;
    }
    wipe(text);
    // A dialog that is closed but not yet deleted is skipped too, as the message would have no
    // visible window to belong to.
    if (self && self->isVisible())
        showSnackbar(self, copied ? confirmation : QStringLiteral("Kopieren fehlgeschlagen"), 4000);
}

// Text and QR image both carry the code, so both are cleared, and before the base class closes the
// dialog. A copy already under way has its own text and is not affected.
void InvitationCodeDialog::done(int result) {
    code_->clear();
    qr_->clear();
    AppDialog::done(result);
}

}  // namespace lockmere
