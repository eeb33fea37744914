#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace lockmere {

class DeepLinkSource;
class Navigator;
class SyncService;
class VaultService;

// Routes the links that reach the program: OAuth callbacks of the drive logins go to the sync
// service (then to the sync screen, or back to the first page), invitation links open the
// sharing page with their code. Any other link is dropped without a word.
//
// Nothing opens above the unlock screen: an invitation link that arrives while no vault is
// open waits (only the latest one) until the next unlock and opens then. Links never stack
// pages: an invitation reuses the sharing page that is open already (a new code replaces it).
// An OAuth callback answers the pending login of its provider (which may run from the setup
// wizard, before any vault is open); one without such a login is ignored with a log line, so
// a stray or repeated link leaves no error behind.
class DeepLinkRouter : public QObject {
    Q_OBJECT
public:
    struct Classified {
        enum class Kind { none, oauth, invitation } kind = Kind::none;
        QUrl oauthLink;      // in the "lockmere://oauth/<provider>?<query>" form
        QString invitation;  // the invitation code
    };

    // What a link is, given the backend's host (and port, when one is configured). An invitation
    // link is one the sharing module's parser takes a code from.
    static Classified classify(const QUrl& link, const QString& backendHost, std::optional<int> backendPort);

    DeepLinkRouter(SyncService& sync, VaultService& vault, Navigator& navigator, QObject* parent = nullptr);

    // Listens to `source` and handles its initial link (on the next turn of the event loop, once
    // the first page is up).
    void start(DeepLinkSource& source);
    void handleDeepLink(const QUrl& link);
    // The invitation code that waits for an unlock.
    const std::optional<QString>& waitingInvitation() const { return waitingInvitation_; }

signals:
    // An OAuth callback has been answered (tests and screens may follow it).
    void oauthCallbackHandled(bool accepted);

private:
    void afterOAuthCallback(bool accepted);
    bool answersPendingLogin(const QUrl& oauthLink) const;
    void openInvitation(const QString& code);
    void onVaultChanged();

    std::optional<QString> waitingInvitation_;
    bool deliveryScheduled_ = false;
    QPointer<SyncService> sync_;
    QPointer<VaultService> vault_;
    QPointer<Navigator> navigator_;
};

// Start-up: the router under `navigator`, listening to the process's link source.
DeepLinkRouter* startDeepLinks(SyncService& sync, VaultService& vault, Navigator& navigator);

}  // namespace lockmere
