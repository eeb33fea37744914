/*
 * Turns the state of the shared sync service into signals for one provider. start() launches the
 * matching login detached, and its end comes back through oauthFinished, not through a return
 * value. The service is held weakly, so without it the queries answer false and the actions do
 * nothing.
 */
#include "app/sync/oauth/OAuthConnectionFlow.h"

#include "app/core/async/Detached.h"
#include "app/sync/SyncService.h"

namespace lockmere {

OAuthConnectionFlow::OAuthConnectionFlow(SyncService& sync, SyncProvider provider, QObject* parent)
    : QObject(parent), sync_(&sync), provider_(provider) {
    // The starting value matters: a login may already be pending when this object is made, and
    // onChanged() reports differences only.
    waiting_ = isWaiting();
    connect(&sync, &SyncService::changed, this, &OAuthConnectionFlow::onChanged);
    connect(&sync, &SyncService::oauthFinished, this, [this](SyncProvider ended, bool ok) {
        if (ended != provider_ || !sync_)
            return;
        if (ok)
            emit connected();
        else
            emit failed(sync_->errorText().value_or(QString()));
    });
}

void OAuthConnectionFlow::onChanged() {
    const bool now = isWaiting();
    // The service's changed signal need not concern this login; a repeated true or false is
    // swallowed here.
    if (now == waiting_)
        return;
    waiting_ = now;
    emit waitingChanged(now);
}

bool OAuthConnectionFlow::isWaiting() const { return sync_ && sync_->pendingOAuthProvider() == provider_; }

bool OAuthConnectionFlow::isConnected() const {
    return sync_ && sync_->activeProvider() == provider_ && sync_->isSyncConnected();
}

void OAuthConnectionFlow::start() {
    if (!sync_)
        return;
    switch (provider_) {
        case SyncProvider::dropbox:
            runDetached(sync_->connectDropbox(), QStringLiteral("connectDropbox"));
            break;
        case SyncProvider::gdrive:
            runDetached(sync_->connectGDrive(), QStringLiteral("connectGDrive"));
            break;
        case SyncProvider::onedrive:
            runDetached(sync_->connectOneDrive(), QStringLiteral("connectOneDrive"));
            break;
        // These two have no login to start here.
        case SyncProvider::local:
        case SyncProvider::tandrel:
            break;
    }
}

void OAuthConnectionFlow::cancel() {
    if (isWaiting())
        sync_->cancelOAuth();
}

}  // namespace lockmere
