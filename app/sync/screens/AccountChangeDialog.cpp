/*
 * Builds the question about the earlier account's vaults and maps its two buttons to the dialog
 * result. The text comes from a static function that needs only the AccountChange, so it can be
 * had without a dialog.
 */
#include "app/sync/screens/AccountChangeDialog.h"

#include <QPushButton>

namespace lockmere {

QString AccountChangeDialog::messageOf(const SyncService::AccountChange& change) {
    const QString previous =
        change.previousEmail.isEmpty() ? QStringLiteral("einem anderen Konto") : change.previousEmail;
    const QString current = change.newEmail.isEmpty() ? QStringLiteral("neues Konto") : change.newEmail;
    const QString into = change.newEmail.isEmpty() ? QStringLiteral("das angemeldete Konto")
                                                   : QStringLiteral("das Konto ") + change.newEmail;
    QStringList lines;
    for (const QString& name : change.vaultNames)
        lines.append(QStringLiteral("• ") + name);
    // All four values go in with one arg() call, so a vault name containing "%1" stays as it is.
    // Names "A" and "B" appear as "• A" and "• B" on separate lines.
    QString text = QStringLiteral(
                       "Du bist jetzt als %1 angemeldet. Die Tresore auf diesem Gerät wurden bisher mit %2 "
                       "synchronisiert:\n\n%3\n\nSollen sie in %4 hochgeladen werden? Ohne deine Zustimmung bleiben "
                       "sie nur auf diesem Gerät.")
                       .arg(current, previous, lines.join(QLatin1Char('\n')), into);
    if (!change.sharedVaultIds.isEmpty())
        text += QStringLiteral(
            "\n\nGeteilte Tresore und Firmen-Tresore des bisherigen Kontos bleiben in jedem Fall "
            "nur auf diesem Gerät.");
    return text;
}

AccountChangeDialog::AccountChangeDialog(QWidget* parent, const SyncService::AccountChange& change)
    : AppDialog(parent, QStringLiteral("Anderes Konto angemeldet")) {
    setObjectName(QStringLiteral("accountChangeDialog"));
    setMessage(messageOf(change));
    // Rejected is also what Escape yields, so dismissing the dialog uploads nothing.
    keepLocal_ = addAction(QStringLiteral("Nur auf diesem Gerät"), QDialog::Rejected, ActionStyle::text);
    keepLocal_->setObjectName(QStringLiteral("accountChangeKeepLocal"));
    upload_ = addAction(QStringLiteral("Hochladen"), QDialog::Accepted, ActionStyle::filled);
    upload_->setObjectName(QStringLiteral("accountChangeUpload"));
}

}  // namespace lockmere
