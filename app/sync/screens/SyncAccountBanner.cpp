/*
 * Works out from the sync service whether the user has to act on the account, and shows one
 * matching message or hides itself. Two signals of the service lead to refresh(), which asks
 * needOf() again and keeps the answer in need_. The button only emits openSyncRequested, so
 * opening the sync screen is left to the receiver.
 */
#include "app/sync/screens/SyncAccountBanner.h"

#include "app/sync/SyncService.h"
#include "app/sync/screens/DriveConnectPanels.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// tandrel is taken out first, because nameOf() would fall back to "Dropbox" for it.
QString providerName(SyncProvider provider) {
    if (provider == SyncProvider::tandrel)
        return QStringLiteral("Tandrel Cloud");
    return CloudDriveCard::nameOf(provider);
}

}  // namespace

// The order sets the priority. With local chosen neither of the other states counts, and an open
// account question wins over a needed sign-in when both hold, as there is room for one message.
SyncAccountBanner::Need SyncAccountBanner::needOf(const SyncService& sync) {
    if (sync.activeProvider() == SyncProvider::local)
        return Need::none;
    if (sync.awaitsAccountAnswer())
        return Need::accountAnswer;
    return sync.needsSignIn() ? Need::signIn : Need::none;
}

SyncAccountBanner::SyncAccountBanner(SyncService* sync, QWidget* parent) : QFrame(parent), sync_(sync) {
    setObjectName(QStringLiteral("syncAccountBanner"));
    const ThemeColors& colors = ThemeColors::of(nullptr);
    const QColor red = colors.error;
    setStyleSheet(QStringLiteral("#syncAccountBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(withOpacity(red, 0.08)), cssColor(withOpacity(red, 0.30))));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 12, 12);
    outer->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(glyphLabel(icons::error, 22, red, this));
    title_ = plainLabel(QString(), 14, this, QFont::Bold);
    setLabelColor(title_, red);
    head->addWidget(title_, 1);
    outer->addLayout(head);
    message_ = plainLabel(QString(), 13, this);
    outer->addWidget(message_);
    action_ = syncTextButton(QString(), this);
    action_->setObjectName(QStringLiteral("syncAccountBannerAction"));
    connect(action_, &QPushButton::clicked, this, &SyncAccountBanner::openSyncRequested);
    outer->addWidget(action_, 0, Qt::AlignLeft);
    // Without a service nothing is connected, and the refresh() below leaves the banner hidden.
    if (sync_) {
        connect(sync_, &SyncService::changed, this, &SyncAccountBanner::refresh);
        connect(sync_, &SyncService::signInNeededChanged, this, &SyncAccountBanner::refresh);
    }
    refresh();
}

void SyncAccountBanner::refresh() {
    // A destroyed service counts as no need, which hides the banner. It also means that the signIn
    // case below can dereference sync_: need_ differs from none only if sync_ was set here.
    need_ = sync_ ? needOf(*sync_) : Need::none;
    switch (need_) {
        case Need::none:
            // The old texts stay in the labels, which does no harm while the banner is hidden; the
            // next need overwrites all three.
            break;
        case Need::signIn:
            title_->setText(QStringLiteral("Anmeldung abgelaufen"));
            message_->setText(QStringLiteral("Deine Anmeldung bei %1 ist abgelaufen. Melde dich erneut an, damit "
                                             "deine Tresore weiter synchronisiert werden.")
                                  .arg(providerName(sync_->activeProvider())));
            action_->setText(QStringLiteral("Erneut anmelden"));
            break;
        case Need::accountAnswer:
            title_->setText(QStringLiteral("Anderes Konto angemeldet"));
            message_->setText(
                QStringLiteral("Die Tresore auf diesem Gerät werden erst nach deiner Zustimmung in das angemeldete "
                               "Konto hochgeladen."));
            action_->setText(QStringLiteral("Entscheiden"));
            break;
    }
    setVisible(need_ != Need::none);
}

}  // namespace lockmere
