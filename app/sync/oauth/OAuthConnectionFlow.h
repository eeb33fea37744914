#pragma once

#include "app/sync/SyncProvider.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace lockmere {

class SyncService;

// The connect button of one drive: starts the provider's OAuth login through the sync
// service, can give it up, and reports how it ended. Screens (sync settings, the restore page)
// make one per drive button; several may watch the same provider.
class OAuthConnectionFlow : public QObject {
    Q_OBJECT
public:
    // `provider`: dropbox, gdrive or onedrive.
    OAuthConnectionFlow(SyncService& sync, SyncProvider provider, QObject* parent = nullptr);

    SyncProvider provider() const { return provider_; }
    // Starts a login (replacing any pending one, of whatever provider).
    void start();
    // Gives up this provider's pending login; nothing happens when another one is pending.
    void cancel();
    // This provider's login is pending (the button shows its waiting state).
    bool isWaiting() const;
    // This provider is the active one and its backend holds a session.
    bool isConnected() const;

signals:
    void waitingChanged(bool waiting);
    // The login ended with the provider active.
    void connected();
    // The login ended without: `message` is the sync service's German error text (empty when
    // the user gave up or another login replaced this one).
    void failed(const QString& message);

private:
    void onChanged();

    QPointer<SyncService> sync_;
    SyncProvider provider_;
    bool waiting_ = false;
};

}  // namespace lockmere
