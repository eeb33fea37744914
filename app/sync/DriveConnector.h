#pragma once

#include "app/platform/time/Timers.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/SyncProvider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace lockmere {

class DropboxSyncClient;
class GDriveSyncClient;
class LoopbackRedirectServer;
class OneDriveSyncClient;
class SyncAccount;

// The choice of the provider: the drive clients, the OAuth logins that connect them, and the
// provider restored at start-up or switched to; the account it sets holds the session.
class DriveConnector : public QObject {
    Q_OBJECT
public:
    static constexpr int oauthWaitMs = 300000;

    DriveConnector(SyncAccount& account, Timers& timers, QObject* parent = nullptr);
    ~DriveConnector() override;

    // The backend of a provider; none while that provider's backend is not available.
    std::shared_ptr<SyncBackend> backendFor(SyncProvider provider);

    // Restores the provider saved in `sync_active_provider` (and the time of the last sync);
    // true when one other than `local` was restored. Its backend then connects in the
    // background.
    QCoro::Task<bool> restoreProvider();
    // Signs out of the active backend (when connected) and selects `provider`.
    QCoro::Task<void> switchProvider(SyncProvider provider);

    // The drive clients, created on first use and kept for the life of the connector (a
    // OneDrive login replaces its client with one that carries the login's redirect URI).
    std::shared_ptr<DropboxSyncClient> dropboxClient();
    std::shared_ptr<GDriveSyncClient> gDriveClient();
    std::shared_ptr<OneDriveSyncClient> oneDriveClient();

    // OAuth logins of the drives (PKCE). There is at most one pending login for all providers;
    // a new one replaces it. OneDrive returns to a loopback server and completes when the login
    // has ended; Google Drive and Dropbox complete once the browser has been asked to open, and
    // their login ends in `handleOAuthCallback`. Every end of a login emits `oauthFinished`.
    QCoro::Task<void> connectOneDrive();
    QCoro::Task<void> connectGDrive();
    QCoro::Task<void> connectDropbox();
    // Finishes an app-link login ("lockmere://oauth/<provider>?code=...&state=..."): true when
    // the code was exchanged and the provider is now active.
    QCoro::Task<bool> handleOAuthCallback(QUrl link);
    // Ends the pending login (the user gave up); nothing happens without one.
    void cancelOAuth();
    bool isAwaitingOAuth() const { return pkceVerifier_.has_value(); }
    // The provider of the pending login.
    std::optional<SyncProvider> pendingOAuthProvider() const { return pkceVerifier_ ? oauthProvider_ : std::nullopt; }
    // The loopback server of a pending OneDrive login (tests play the browser against it).
    LoopbackRedirectServer* loopbackServer() const;
    // Ends the pending login as if its 300 s had run out (its timer calls this).
    void expirePendingOAuth();

signals:
    void changed();
    // A login has ended: `connected` when its provider is now the active one.
    void oauthFinished(SyncProvider provider, bool connected);

private:
    // A new pending login of `provider` (returns its number), and its end when it is still the
    // pending one.
    quint64 beginOAuth(SyncProvider provider);
    bool endOAuth(quint64 login, bool connected);
    bool isPendingOAuth(quint64 login) const;
    QCoro::Task<void> connectByAppLink(SyncProvider provider);
    QCoro::Task<void> runOneDriveLoopbackLogin(quint64 login);
    void setLastError(QString text);

    SyncAccount& account_;
    std::shared_ptr<DropboxSyncClient> dropbox_;
    std::shared_ptr<GDriveSyncClient> gdrive_;
    std::shared_ptr<OneDriveSyncClient> onedrive_;
    std::optional<QString> pkceVerifier_;
    std::optional<QString> oauthState_;
    std::optional<SyncProvider> oauthProvider_;
    quint64 oauthLogin_ = 0;
    std::unique_ptr<Timer> oauthExpiry_;
    QPointer<LoopbackRedirectServer> loopback_;
};

}  // namespace lockmere
