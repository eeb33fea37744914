// The drive clients, the OAuth logins that connect them, and the choice of the provider.

#include "app/sync/DriveConnector.h"
#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/platform/ui/UrlLauncher.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/drives/DriveConfig.h"
#include "app/sync/drives/DropboxSyncClient.h"
#include "app/sync/drives/GDriveSyncClient.h"
#include "app/sync/drives/OneDriveSyncClient.h"
#include "app/sync/oauth/LoopbackRedirectServer.h"
#include "app/sync/oauth/Pkce.h"

#include <QUrlQuery>

namespace lockmere {

namespace {

const QString browserFailedText = QStringLiteral("Browser konnte nicht geöffnet werden.");
const QString invalidCallbackText = QStringLiteral("Ungültiger OAuth-Callback.");
const QString appLinkStateText = QStringLiteral("OAuth-Anmeldung fehlgeschlagen: Ungültiger State-Parameter.");
const QString appLinkFailedText = QStringLiteral("OAuth-Anmeldung fehlgeschlagen. Bitte erneut versuchen.");
const QString loginExpiredText = QStringLiteral("OAuth-Anmeldung abgelaufen. Bitte erneut versuchen.");
const QString oneDriveFailedText = QStringLiteral("OneDrive-Anmeldung fehlgeschlagen. Bitte erneut versuchen.");
const QString oneDriveExpiredText = QStringLiteral("OneDrive-Anmeldung abgelaufen. Bitte erneut versuchen.");

// Every provider other than Dropbox and Google Drive falls through to the name OneDrive, so call
// this for the three drives only.
QString notConfiguredText(SyncProvider provider) {
    const QString name = provider == SyncProvider::dropbox  ? QStringLiteral("Dropbox")
                         : provider == SyncProvider::gdrive ? QStringLiteral("Google Drive")
                                                            : QStringLiteral("OneDrive");
    return name + QStringLiteral(" ist in dieser Version nicht eingerichtet.");
}

// Lets a unique_ptr own the server while the event loop does the deleting, so each exit of the
// login coroutine releases it without a call of its own.
struct DeleteLaterServer {
    void operator()(LoopbackRedirectServer* server) const { server->deleteLater(); }
};

}  // namespace

DriveConnector::DriveConnector(SyncAccount& account, Timers& timers, QObject* parent)
    : QObject(parent), account_(account) {
    // Created here but not started; beginOAuth starts it for each new login.
    oauthExpiry_ = timers.create([this] { expirePendingOAuth(); });
}

DriveConnector::~DriveConnector() = default;

void DriveConnector::setLastError(QString text) { account_.setLastError(std::move(text)); }

std::shared_ptr<SyncBackend> DriveConnector::backendFor(SyncProvider provider) {
    switch (provider) {
        case SyncProvider::tandrel:
            // Called for its effect alone: the result is dropped and the next line fetches the
            // shared pointer.
            account_.cloudClient();
            return account_.existingCloudClient();
        case SyncProvider::dropbox:
            return dropboxClient();
        case SyncProvider::gdrive:
            return gDriveClient();
        case SyncProvider::onedrive:
            return oneDriveClient();
        case SyncProvider::local:
            break;
    }
    return nullptr;
}

// True means that a provider was selected, not that its backend is connected: the connection runs
// detached and reports through the account. A failing read, a missing preference, a name that is
// no provider and `local` all give false and leave the account's selection as it was.
QCoro::Task<bool> DriveConnector::restoreProvider() {
    std::optional<QString> saved;
    try {
        account_.loadLastSync();
        saved = Platform::preferences().string(SyncAccount::providerPreferenceKey());
    } catch (const std::exception& e) {
        account_.log(QStringLiteral("Provider laden fehlgeschlagen: %1").arg(lockmere::errorText(e)));
        co_return false;
    }
    if (!saved)
        co_return false;
    account_.log(QStringLiteral("Gespeicherter Provider: %1").arg(*saved));
    const std::optional<SyncProvider> provider = enumFromName<SyncProvider>(*saved);
    if (!provider || *provider == SyncProvider::local)
        co_return false;
    account_.log(QStringLiteral("Restore: %1").arg(*saved));
    account_.select(*provider, backendFor(*provider), false);
    emit changed();
    if (std::shared_ptr<SyncBackend> backend = account_.backend()) {
        QPointer<SyncAccount> account(&account_);
        // Everything the coroutine needs comes in as a parameter, because parameters are copied
        // into its frame. Captures would live in the lambda object, which is gone once
        // restoreProvider returns, while the connection may still be running. It uses nothing of
        // the connector, so guarding the account is enough.
        auto connectQuietly = [](std::shared_ptr<SyncBackend> target,
                                 QPointer<SyncAccount> owner) -> QCoro::Task<void> {
            // The failure is carried out of the catch block so that the owner can be checked once
            // for both outcomes. The exception itself is kept as well: the log takes its text, the
            // user's message is derived from its cause.
            std::optional<QString> failure;
            std::exception_ptr cause;
            try {
                co_await target->connect();
            } catch (const std::exception& e) {
                failure = lockmere::errorText(e);
                cause = std::current_exception();
            }
            if (!owner)
                co_return;
            if (failure) {
                owner->log(QStringLiteral("Hintergrund-Verbindung fehlgeschlagen: %1").arg(*failure));
                owner->setErrorText(syncConnectFailureText(cause));
            } else {
                owner->log(QStringLiteral("Hintergrund-Verbindung erfolgreich: %1").arg(enumName(target->provider())));
            }
            emit owner->changed();
            if (!failure)
                co_await owner->settleAccount();
        };
        runDetached(connectQuietly(backend, account), QStringLiteral("[SyncService] connect"));
    }
    co_return true;
}

// Choosing the provider that is already active changes nothing, not even the error text. A failing
// disconnect is only logged, so the switch still goes through when the old backend can't be
// reached.
QCoro::Task<void> DriveConnector::switchProvider(SyncProvider provider) {
    if (provider == account_.activeProvider())
        co_return;
    QPointer<DriveConnector> self(this);
    // The local shared pointer keeps the old backend alive until its disconnect has finished,
    // whatever the account does with its own meanwhile.
    if (std::shared_ptr<SyncBackend> old = account_.backend(); old && old->isConnected()) {
        try {
            co_await old->disconnect();
        } catch (const std::exception& e) {
            if (self)
                account_.log(
                    QStringLiteral("Disconnect during provider switch failed: %1").arg(lockmere::errorText(e)));
        }
        // The connector may have been destroyed during the wait; from here on every line uses its
        // members.
        if (!self)
            co_return;
    }
    account_.setErrorText(std::nullopt);
    account_.select(provider, backendFor(provider), true);
    account_.setSignInNeeded(false);
    emit changed();
}

std::shared_ptr<DropboxSyncClient> DriveConnector::dropboxClient() {
    // The configuration is read only when the client is created, so a key changed later does not
    // reach a client that already exists.
    if (!dropbox_)
        dropbox_ = std::make_shared<DropboxSyncClient>(DriveConfig::current().dropboxAppKey);
    return dropbox_;
}

std::shared_ptr<GDriveSyncClient> DriveConnector::gDriveClient() {
    if (!gdrive_)
        gdrive_ = std::make_shared<GDriveSyncClient>(DriveConfig::current().gdriveClientId);
    return gdrive_;
}

std::shared_ptr<OneDriveSyncClient> DriveConnector::oneDriveClient() {
    if (!onedrive_)
        onedrive_ = std::make_shared<OneDriveSyncClient>(DriveConfig::current().onedriveClientId);
    return onedrive_;
}

LoopbackRedirectServer* DriveConnector::loopbackServer() const { return loopback_.data(); }

quint64 DriveConnector::beginOAuth(SyncProvider provider) {
    // Read before the fields below are overwritten, since it depends on the old verifier. The
    // replaced login gets its oauthFinished from here: its own coroutine or callback finds a newer
    // number and ends silently. With login 4 waiting for OneDrive and Dropbox starting login 5,
    // this method emits the failure for OneDrive and isPendingOAuth(4) is false from then on.
    const std::optional<SyncProvider> replaced = pendingOAuthProvider();
    QPointer<LoopbackRedirectServer> earlier = std::exchange(loopback_, nullptr);
    pkceVerifier_ = generatePkceVerifier();
    oauthState_ = generateOAuthState();
    oauthProvider_ = provider;
    ++oauthLogin_;
    // A new login starts without the failure of an earlier one.
    account_.setErrorText(std::nullopt);
    oauthExpiry_->start(std::chrono::milliseconds(oauthWaitMs));
    // Copied before close() and the signals, so that the caller gets the number of its own login
    // even if a slot starts another one.
    const quint64 login = oauthLogin_;
    // A login still waiting on its loopback server ends here; its wait finds that it is no
    // longer the pending one.
    if (earlier)
        earlier->close();
    if (replaced)
        emit oauthFinished(*replaced, false);
    emit changed();
    return login;
}

// Both conditions are needed. The number rules out a login that was replaced; the verifier rules
// out one that has ended, because endOAuth leaves the number unchanged. After login 3 ends, the
// number is still 3 but the verifier is empty.
bool DriveConnector::isPendingOAuth(quint64 login) const { return login == oauthLogin_ && pkceVerifier_.has_value(); }

// Ends a login at most once: a second call, or one with an old number, returns false and emits
// nothing. Callers can therefore use it without knowing whether the login was cancelled in
// between.
bool DriveConnector::endOAuth(quint64 login, bool connected) {
    if (!isPendingOAuth(login))
        return false;
    // Copied before the reset, as the signal needs it. The state is cleared before either signal,
    // so a slot already sees no pending login and may begin a new one.
    const SyncProvider provider = *oauthProvider_;
    pkceVerifier_.reset();
    oauthState_.reset();
    oauthProvider_.reset();
    oauthExpiry_->stop();
    emit changed();
    emit oauthFinished(provider, connected);
    return true;
}

void DriveConnector::cancelOAuth() {
    QPointer<LoopbackRedirectServer> waiting = std::exchange(loopback_, nullptr);
    if (pkceVerifier_)
        account_.setErrorText(std::nullopt);  // given up, not failed
    // Comes before close(), so that a loopback wait woken by it finds its login ended and leaves
    // without setting an error text.
    endOAuth(oauthLogin_, false);
    if (waiting)
        waiting->close();
}

void DriveConnector::expirePendingOAuth() {
    if (!pkceVerifier_)
        return;
    // The pending state is left alone here: runOneDriveLoopbackLogin wakes up, picks the text for
    // a time-out and ends the login itself.
    if (loopback_) {
        // The loopback login reports its own time-out.
        loopback_->expireNow();
        return;
    }
    setLastError(loginExpiredText);
    endOAuth(oauthLogin_, false);
}

QCoro::Task<void> DriveConnector::connectGDrive() { co_await connectByAppLink(SyncProvider::gdrive); }

QCoro::Task<void> DriveConnector::connectDropbox() { co_await connectByAppLink(SyncProvider::dropbox); }

// Completes without waiting for the user; the login then ends in handleOAuthCallback, by expiry,
// by cancelling or by being replaced. Without a client ID no login begins, and one that is already
// pending goes on.
QCoro::Task<void> DriveConnector::connectByAppLink(SyncProvider provider) {
    std::shared_ptr<DriveClient> client;
    if (provider == SyncProvider::gdrive)
        client = gDriveClient();
    else
        client = dropboxClient();
    if (client->clientId().isEmpty()) {
        setLastError(notConfiguredText(provider));
        co_return;
    }
    // Must come before the URL is built, because it fills the verifier and the state that are
    // dereferenced there.
    beginOAuth(provider);
    const QUrl url = client->authorizeUrl(*pkceVerifier_, *oauthState_);
    // The login stays pending (until its time runs out) when no browser opens: the user may
    // open the page by other means.
    if (!UrlLauncher::instance().openExternal(url))
        setLastError(browserFailedText);
}

QCoro::Task<bool> DriveConnector::handleOAuthCallback(QUrl link) {
    const QUrlQuery query(link);
    const std::optional<QString> code =
        query.hasQueryItem(QStringLiteral("code"))
            ? std::optional<QString>(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded))
            : std::nullopt;
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // The path starts with a slash, so field 0 is empty and field 1 is the provider: "/dropbox"
    // gives "dropbox".
    const QString segment = link.path().section(QLatin1Char('/'), 1, 1);
    const std::optional<SyncProvider> pending = pendingOAuthProvider();
    // Only the pending login's own provider, and only one that returns by link.
    const bool forPending = link.host() == QLatin1String("oauth") && pending && *pending != SyncProvider::onedrive &&
                            segment == enumName(*pending);
    // A link that doesn't belong to the pending login only sets the error text; the login stays
    // pending and can still be finished by the right link.
    if (!code || code->isEmpty() || !pending || !forPending) {
        setLastError(invalidCallbackText);
        co_return false;
    }
    const quint64 login = oauthLogin_;
    if (!oauthState_ || state != *oauthState_) {
        setLastError(appLinkStateText);
        endOAuth(login, false);
        co_return false;
    }
    // Copied because the member may be reset or belong to another login by the time the exchange
    // ends.
    const QString verifier = *pkceVerifier_;
    std::shared_ptr<DriveClient> client;
    if (*pending == SyncProvider::gdrive)
        client = gDriveClient();
    else
        client = dropboxClient();
    QPointer<DriveConnector> self(this);
    std::optional<QString> failure;
    try {
        co_await client->exchangeCode(*code, verifier);
    } catch (const std::exception& e) {
        failure = lockmere::errorText(e);
    }
    if (!self)
        co_return false;
    if (failure) {
        account_.log(QStringLiteral("OAuth-Code-Austausch fehlgeschlagen: %1").arg(*failure));
        // Only the login that is still pending may show its failure; a late one would overwrite
        // the text of the login that replaced it.
        if (isPendingOAuth(login)) {
            setLastError(appLinkFailedText);
            endOAuth(login, false);
        }
        co_return false;
    }
    if (!isPendingOAuth(login)) {
        // Another login began meanwhile; this one's tokens are kept but it decides nothing.
        co_return false;
    }
    account_.setErrorText(std::nullopt);
    // The provider is activated before the login ends, so that slots of oauthFinished find it
    // active.
    account_.activate(*pending, client);
    endOAuth(login, true);
    co_return true;
}

QCoro::Task<void> DriveConnector::connectOneDrive() {
    if (DriveConfig::current().onedriveClientId.isEmpty()) {
        setLastError(notConfiguredText(SyncProvider::onedrive));
        co_return;
    }
    const quint64 login = beginOAuth(SyncProvider::onedrive);
    co_await runOneDriveLoopbackLogin(login);
}

// Runs the whole login: listen, open the browser, wait for the redirect, check it, exchange the
// code. After each wait it asks first whether the connector still exists, then whether this login
// is still the pending one; only then may it touch the shared state.
QCoro::Task<void> DriveConnector::runOneDriveLoopbackLogin(quint64 login) {
    QPointer<DriveConnector> self(this);
    // Owned here; the service only points at it while the login waits.
    // Deleted later, never inside its own signal (the wait below resumes from it).
    std::unique_ptr<LoopbackRedirectServer, DeleteLaterServer> server(new LoopbackRedirectServer);
    if (!server->listen()) {
        setLastError(oneDriveFailedText);
        endOAuth(login, false);
        co_return;
    }
    loopback_ = server.get();
    // Stops the service's own expiry: the server's wait is this login's time limit.
    oauthExpiry_->stop();
    auto client = std::make_shared<OneDriveSyncClient>(DriveConfig::current().onedriveClientId,
                                                       QStringLiteral("http://localhost:%1").arg(server->port()));
    onedrive_ = client;
    if (!UrlLauncher::instance().openExternal(client->authorizeUrl(*pkceVerifier_, *oauthState_))) {
        loopback_.clear();
        server->close();
        setLastError(browserFailedText);
        // Pending until its time runs out, as for the app-link logins.
        oauthExpiry_->start(std::chrono::milliseconds(oauthWaitMs));
        co_return;
    }
    const QString expectedState = *oauthState_;
    const QString verifier = *pkceVerifier_;

    const std::optional<QUrlQuery> query = co_await server->waitForRequest(oauthWaitMs);
    if (!self)
        co_return;
    // A newer login may have put its own server here during the wait; that pointer must stay.
    if (loopback_ == server.get())
        loopback_.clear();
    if (!isPendingOAuth(login)) {
        // Replaced or cancelled meanwhile: the newer login owns the pending state.
        server->close();
        co_return;
    }
    // No request arrived: either the time ran out or the wait ended for another reason, and
    // timedOut() picks the matching text.
    if (!query) {
        server->close();
        setLastError(server->timedOut() ? oneDriveExpiredText : oneDriveFailedText);
        endOAuth(login, false);
        co_return;
    }
    const QString state = query->queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // Checked before the code or the error is read, so that nothing else in a request with a wrong
    // state is used.
    if (!query->hasQueryItem(QStringLiteral("state")) || state != expectedState) {
        server->respond(400, QStringLiteral("Sicherheitsfehler"),
                        QStringLiteral("Der OAuth-State-Parameter ist ungültig. Bitte versuche es erneut."));
        server->close();
        setLastError(QStringLiteral("OneDrive-Anmeldung fehlgeschlagen: Ungültiger State-Parameter (CSRF-Schutz)."));
        endOAuth(login, false);
        co_return;
    }
    account_.setErrorText(std::nullopt);
    const QString code = query->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A refused login comes back without a code. With error=access_denied, both the browser page
    // and the last error show "access_denied"; without an error parameter each falls back to a
    // fixed text.
    if (code.isEmpty()) {
        const QString error = query->queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        server->respond(200, QStringLiteral("Anmeldung fehlgeschlagen"),
                        error.isEmpty() ? QStringLiteral("Unbekannter Fehler") : error);
        server->close();
        setLastError(QStringLiteral("OneDrive-Anmeldung fehlgeschlagen: ") +
                     (error.isEmpty() ? QStringLiteral("Kein Code erhalten") : error));
        endOAuth(login, false);
        co_return;
    }
    // Answered before the exchange, so the browser doesn't wait for it. How the exchange turns out
    // is told by the last error and oauthFinished alone.
    server->respond(200, QStringLiteral("Anmeldung erfolgreich!"),
                    QStringLiteral("Du kannst dieses Fenster schliessen und zu Lockmere zurueckkehren."));
    server->close();
    std::optional<QString> failure;
    try {
        co_await client->exchangeCode(code, verifier);
    } catch (const std::exception& e) {
        failure = lockmere::errorText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        account_.log(QStringLiteral("OneDrive-Code-Austausch fehlgeschlagen: %1").arg(*failure));
        if (isPendingOAuth(login)) {
            setLastError(oneDriveFailedText);
            endOAuth(login, false);
        }
        co_return;
    }
    if (!isPendingOAuth(login))
        co_return;
    account_.activate(SyncProvider::onedrive, client);
    endOAuth(login, true);
}

}  // namespace lockmere
