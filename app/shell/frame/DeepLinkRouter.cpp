/*
 * Takes a link from the source, classifies it without side effects and then acts on its kind. An
 * OAuth link must match a pending login before it goes to the sync service as a detached
 * coroutine, whose answer comes back through afterOAuthCallback. An invitation goes to the
 * navigator at once or is kept in waitingInvitation_ until the vault's changed signal reports an
 * unlock. Services and navigator are held as QPointers and tested before use, because answers and
 * timers arrive later.
 */
#include "app/shell/frame/DeepLinkRouter.h"

#include "app/core/async/Detached.h"
#include "app/core/model/EnumNames.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/links/DeepLinkSource.h"
#include "app/platform/network/CloudConfig.h"
#include "app/sharing/InviteLink.h"
#include "app/shell/frame/AppRoutes.h"
#include "app/sync/SyncService.h"
#include "app/ui/navigation/Navigator.h"

#include <QDebug>
#include <QTimer>

namespace lockmere {

namespace {

// The parameters are taken by value because a coroutine keeps its own copies across the co_await;
// references could dangle by then. The router is tested only after the wait, as it may have been
// destroyed meanwhile.
QCoro::Task<void> runCallback(QPointer<SyncService> sync, QPointer<DeepLinkRouter> router, QUrl link,
                              std::function<void(bool)> then) {
    if (!sync)
        co_return;
    const bool accepted = co_await sync->handleOAuthCallback(std::move(link));
    if (router)
        then(accepted);
}

}  // namespace

DeepLinkRouter::Classified DeepLinkRouter::classify(const QUrl& link, const QString& backendHost,
                                                    std::optional<int> backendPort) {
    Classified result;
    if (std::optional<QString> code = invitationCodeFromLink(link, backendHost, backendPort)) {
        result.kind = Classified::Kind::invitation;
        result.invitation = *code;
        return result;
    }
    const QString scheme = link.scheme();
    // Kept percent-encoded because it is parsed again below: a decoded %3F would turn into a "?"
    // and cut the path short.
    const QString path = link.path(QUrl::FullyEncoded);
    if (scheme == QLatin1String("lockmere")) {
        if (link.host() == QLatin1String("oauth")) {
            result.kind = Classified::Kind::oauth;
            result.oauthLink = link;
        }
        return result;
    }
    // The host is compared without regard to case, the port exactly. With none configured, -1
    // matches only a link that names no port; with 8443 configured, the link must say 8443.
    const bool backend = scheme == QLatin1String("https") &&
                         link.host().compare(backendHost, Qt::CaseInsensitive) == 0 &&
                         link.port(-1) == backendPort.value_or(-1);
    if (!backend)
        return result;
    if (path.startsWith(QLatin1String("/oauth/"))) {
        // "/oauth/<provider>?<query>" -> "lockmere://oauth/<provider>?<query>".
        result.kind = Classified::Kind::oauth;
        QUrl rewritten(QStringLiteral("lockmere://oauth") + path.mid(QStringLiteral("/oauth").size()));
        rewritten.setQuery(link.query(QUrl::FullyEncoded), QUrl::StrictMode);
        result.oauthLink = rewritten;
    }
    return result;
}

DeepLinkRouter::DeepLinkRouter(SyncService& sync, VaultService& vault, Navigator& navigator, QObject* parent)
    : QObject(parent), sync_(&sync), vault_(&vault), navigator_(&navigator) {
    connect(&vault, &VaultService::changed, this, &DeepLinkRouter::onVaultChanged);
}

void DeepLinkRouter::start(DeepLinkSource& source) {
    connect(&source, &DeepLinkSource::linkReceived, this, [this](const QUrl& link) {
        qDebug().noquote() << QStringLiteral("Deep link received (scheme: %1).").arg(link.scheme());
        handleDeepLink(link);
    });
    if (std::optional<QUrl> initial = source.takeInitialLink()) {
        // With this as the context, the timer is dropped if the router is destroyed first. The
        // link is copied into the closure, since initial is gone by the time it runs.
        QTimer::singleShot(0, this, [this, link = *initial] { handleDeepLink(link); });
    }
}

void DeepLinkRouter::handleDeepLink(const QUrl& link) {
    const CloudConfig& config = CloudConfig::current();
    const Classified what = classify(link, config.backendHost, config.backendPort);
    switch (what.kind) {
        case Classified::Kind::none:
            return;
        case Classified::Kind::oauth: {
            // Checked before the sync service sees the link, so a repeated or foreign callback
            // starts nothing.
            if (!answersPendingLogin(what.oauthLink)) {
                qInfo().noquote() << "[DeepLinks] OAuth link without a pending login of its provider ignored.";
                return;
            }
            QPointer<DeepLinkRouter> self(this);
            runDetached(runCallback(sync_, self, what.oauthLink,
                                    [self](bool accepted) {
                                        if (self)
                                            self->afterOAuthCallback(accepted);
                                    }),
                        QStringLiteral("handleOAuthCallback"));
            return;
        }
        case Classified::Kind::invitation:
            // The sharing page takes the code as its argument.
            if (!navigator_)
                return;
            if (!vault_ || !vault_->isUnlockedWithData()) {
                qInfo().noquote() << "[DeepLinks] invitation link waits for the unlock.";
                // Overwrites a code that waits already, so the latest link wins.
                waitingInvitation_ = what.invitation;
                return;
            }
            openInvitation(what.invitation);
            return;
    }
}

bool DeepLinkRouter::answersPendingLogin(const QUrl& oauthLink) const {
    if (!sync_)
        return false;
    const std::optional<SyncProvider> pending = sync_->pendingOAuthProvider();
    // OneDrive returns to its loopback server, never by link.
    return pending && *pending != SyncProvider::onedrive &&
           oauthLink.path().section(QLatin1Char('/'), 1, 1) == enumName(*pending);
}

void DeepLinkRouter::openInvitation(const QString& code) {
    if (!navigator_)
        return;
    // Searches from the top page down and stops at 1, so the first page is never taken for reuse.
    // With four pages and sharing at index 1, two pages are popped and depth 2 remains; the same
    // code then leaves the page as it is.
    for (int index = navigator_->depth() - 1; index >= 1; --index) {
        const RouteSettings route = navigator_->routeOf(navigator_->pageAt(index));
        if (route.name != routes::sharing)
            continue;
        // Back to the sharing page that is open; a page it opened (the QR scan) gives way.
        while (navigator_->depth() - 1 > index)
            navigator_->pop();
        if (route.argument.toString() != code)
            navigator_->pushReplacementNamed(routes::sharing, code);
        return;
    }
    navigator_->pushNamed(routes::sharing, code);
}

void DeepLinkRouter::onVaultChanged() {
    // The signal can come several times before the timer runs; the flag keeps it to one delivery.
    if (!waitingInvitation_ || deliveryScheduled_ || !vault_ || !vault_->isUnlockedWithData())
        return;
    // On the next turn: the start gate puts the home shell up on the same signal.
    deliveryScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        deliveryScheduled_ = false;
        // Tested again because the vault may have been locked since. The code then stays and waits
        // for the next signal.
        if (!waitingInvitation_ || !vault_ || !vault_->isUnlockedWithData())
            return;
        // The code is taken out before the page opens, so a change signal raised during navigation
        // cannot deliver it twice.
        openInvitation(*std::exchange(waitingInvitation_, std::nullopt));
    });
}

// The signal goes out for a refused callback too; only an accepted one moves pages. With an open
// vault a sync starts and the sync screen is shown. Otherwise only the first page is left.
void DeepLinkRouter::afterOAuthCallback(bool accepted) {
    emit oauthCallbackHandled(accepted);
    if (!accepted)
        return;
    if (vault_ && vault_->isUnlockedWithData()) {
        if (sync_)
            runDetached(sync_->syncAfterUnlock(), QStringLiteral("syncAfterUnlock"));
        if (navigator_)
            navigator_->pushNamedAboveFirst(routes::sync);
        return;
    }
    if (navigator_)
        navigator_->popToFirst();
}

DeepLinkRouter* startDeepLinks(SyncService& sync, VaultService& vault, Navigator& navigator) {
    auto* router = new DeepLinkRouter(sync, vault, navigator, &navigator);
    router->start(DeepLinkSource::instance());
    return router;
}

}  // namespace lockmere
