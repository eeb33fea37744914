/*
 * Serves browser requests over local WebSocket connections and pushes vault changes back to them.
 * Each message passes the peer's budget, then decoding, the token check and the choice of action;
 * reading entries also needs an unlocked vault, a live session and a connection marked as
 * authenticated. A successful unlock marks its connection and sets lastActivity_, the one
 * timestamp that all connections share for session expiry and for reconnecting. Sockets are
 * children of the bridge, and the sets beside connections_ record how far each one has come. Work
 * that waits holds the bridge and the socket through QPointer, since either may be gone when it
 * resumes.
 */
#include "app/integration/bridge/BrowserBridge.h"

#include "app/core/async/Detached.h"
#include "app/core/crypto/SecureRandom.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/model/EnumNames.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/time/Clock.h"
#include "app/integration/bridge/BridgeInfoFile.h"
#include "app/integration/bridge/BridgeLimits.h"
#include "app/integration/bridge/BridgeMessages.h"
#include "app/integration/bridge/BridgePeer.h"
#include "app/integration/bridge/BridgeServer.h"
#include "app/integration/bridge/BridgeUnlockHandler.h"
#include "app/integration/bridge/VaultServiceBridgeVault.h"
#include "app/platform/Environment.h"

#include <QLoggingCategory>
#include <QWebSocket>

#include <stdexcept>
#include <utility>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcBridge, "lockmere.bridge")

const QString kLocked = QStringLiteral("Tresor ist gesperrt");
const QString kExpired = QStringLiteral("Sitzung abgelaufen — App erneut entsperren");
const QString kNotAuthenticated = QStringLiteral("Verbindung erfordert erneute Entsperrung");
const QString kInternal = QStringLiteral("Interner Fehler");

// A text parameter: none when absent or null; a value of another type is an error of the
// request ("Interner Fehler").
std::optional<QString> textParam(const Json& params, std::string_view key) {
    const Json* value = json::find(params, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw std::invalid_argument("parameter of the wrong type");
    return json::toQString(value->get_ref<const std::string&>());
}

QString textOrEmpty(const std::optional<QString>& value) { return value.value_or(QString()); }

// Credentials leave through one reply; the copies made on the way are wiped.
void wipeTexts(Json& value) {
    // Descends through arrays and objects and wipes the strings in place; object keys, numbers and
    // flags stay as they are.
    if (value.is_string()) {
        wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (auto& item : value)
            wipeTexts(item);
    }
}

// Rounds towards minus infinity, where C++ division rounds towards zero: for -7 and 2 the quotient
// is -3 with a remainder, the signs differ, and the result is -4. This keeps the TOTP arithmetic
// right for times before 1970.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

BrowserBridge& BrowserBridge::instance() { return Environment::current().part<BrowserBridge>(); }

// The idle timer is only set up here; startWith() starts it once the server listens.
BrowserBridge::BrowserBridge(QObject* parent) : QObject(parent), timers_(&Timers::system()) {
    idleTimer_.setInterval(kIdleCheckIntervalMs);
    connect(&idleTimer_, &QTimer::timeout, this, &BrowserBridge::idleTick);
}

BrowserBridge::~BrowserBridge() { stop(); }

void BrowserBridge::stop() {
    // The member is emptied before the function runs, so a second stop() finds nothing to
    // unsubscribe.
    if (unsubscribe_)
        std::exchange(unsubscribe_, {})();
    idleTimer_.stop();
    // The connections go before the server that accepted their sockets.
    for (QWebSocket* socket : findChildren<QWebSocket*>(Qt::FindDirectChildrenOnly)) {
        // Disconnected first, so that signals sent during the deletion cannot reach
        // dropConnection(). The loop takes the child sockets and not connections_, because
        // broadcast() and expireSession() take sockets off that list while they still exist.
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    connections_.clear();
    authenticated_.clear();
    tokenVerified_.clear();
    withoutToken_.clear();
    index_.reset();
    server_.reset();
    port_.reset();
    started_ = false;
}

qsizetype BrowserBridge::connectionsWithoutToken() const {
    // Both groups compete for the same places: sockets still in their handshake are counted by the
    // server, upgraded ones that have not shown the token by this class.
    return (server_ ? server_->upgrading() : 0) + withoutToken_.size();
}

QCoro::Task<void> BrowserBridge::start(IntegrationVault& vault, BiometricKeyService& biometricKeyService) {
    biometricService_ = &biometricKeyService;
    co_await startWith(std::make_shared<VaultServiceBridgeVault>(vault), true);
}

QCoro::Task<void> BrowserBridge::startWith(std::shared_ptr<BridgeVault> vault, bool biometricAvailable) {
    if (started_)
        co_return;
    // Set before the first wait, so a second call made meanwhile returns at once. It stays set
    // when listening fails; stop() clears it.
    started_ = true;
    vault_ = std::move(vault);
    biometricAvailable_ = biometricAvailable;
    QPointer<BrowserBridge> self(this);
    if (unlockHandler_) {
        try {
            co_await unlockHandler_->loadLockoutState();
        } catch (const std::exception& e) {
            logFailure(lcBridge(), QStringLiteral("[BrowserBridge] loading the lockout state"), e);
        }
        // The bridge may have been destroyed during the wait; members must not be touched before
        // this check.
        if (!self)
            co_return;
    }
    // Each start makes a new token, before the server listens and before the info file that
    // carries it is written.
    token_ = SessionToken::generate(secureRandom());
    try {
        // Kept in a local until the steps that can fail are done; an exception on the way destroys
        // it and closes the port.
        auto server = std::make_unique<BridgeServer>(*timers_);
        server->setUpgradedWithoutToken([this] { return withoutToken_.size(); });
        if (!server->listen())
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = server->port();
        // Without the info file the bridge still runs, so a failed write is logged and does not
        // end the start.
        try {
            writeBridgeInfo(vaultBaseDirectory(), *port_, token_);
        } catch (const std::exception& e) {
            logFailure(lcBridge(), QStringLiteral("[BrowserBridge] writing .bridge_info"), e);
        }
        // No wait lies between listen() and this line, so the event loop cannot deliver a
        // connection before there is a receiver for it.
        connect(server.get(), &BridgeServer::connected, this, &BrowserBridge::onConnection);
        unsubscribe_ = vault_->subscribe([self] {
            if (self)
                self->onVaultChanged();
        });
        idleTimer_.start();
        server_ = std::move(server);
        // Runs on its own, so the start does not wait for the registration; its result arrives
        // later through changed().
        if (registration_)
            runDetached(registerNativeHost(), QStringLiteral("BrowserBridge: native host"));
        qCInfo(lcBridge).noquote() << "[BrowserBridge] listening on 127.0.0.1:" + QString::number(*port_);
        emit changed();
    } catch (const std::exception& e) {
        server_.reset();
        port_.reset();
        logFailure(lcBridge(), QStringLiteral("[BrowserBridge] start"), e);
    }
}

QCoro::Task<void> BrowserBridge::registerNativeHost() {
    QPointer<BrowserBridge> self(this);
    bool registered = false;
    try {
        // A registration that throws counts as not registered.
        registered = co_await registration_();
    } catch (const std::exception& e) {
        logFailure(lcBridge(), QStringLiteral("[BrowserBridge] native host registration"), e);
    }
    if (!self)
        co_return;
    nativeHostRegistered_ = registered;
    emit changed();
}

// --- Connections ---

void BrowserBridge::onConnection(QWebSocket* socket) {
    // The bridge takes ownership here, which is also what lets stop() find the socket among its
    // children.
    socket->setParent(this);
    connections_.append(socket);
    withoutToken_.insert(socket);
    // A connection opened soon after the last activity counts as authenticated without another
    // unlock, so a peer that briefly lost its connection can read on. It still has to show the
    // token with each request, and connecting does not refresh lastActivity_.
    if (lastActivity_ && Clock::nowMs() - *lastActivity_ <= kReconnectWindowMs)
        authenticated_.insert(socket);
    // A peer that misses its token deadline or stops answering is dropped without ceremony.
    auto* peer = new BridgePeer(socket, *timers_, [this, socket] {
        socket->abort();
        dropConnection(socket);
    });
    // After closing() has been called, messages that still arrive are ignored. Otherwise each one
    // first counts as a sign of life and is then charged against the budget, before any of it is
    // decoded.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket, peer](const QString& text) {
        if (peer->isClosing())
            return;
        peer->heard();
        if (!peer->charge(text.size())) {
            closeOverspent(socket, peer);
            return;
        }
        onMessage(socket, text);
    });
    // Binary messages get no answer, but they use up the same budget as text.
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket, peer](const QByteArray& data) {
        if (peer->isClosing())
            return;
        peer->heard();
        if (!peer->charge(data.size()))
            closeOverspent(socket, peer);
    });
    connect(socket, &QWebSocket::pong, peer, [peer] { peer->heard(); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { dropConnection(socket); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] {
        socket->abort();
        dropConnection(socket);
    });
    emit changed();
}

// Can run more than once for one socket, since abort() and the disconnected signal may both lead
// here. The property lets the first call through even when expireSession() has already emptied the
// lists, and stops later ones.
void BrowserBridge::dropConnection(QWebSocket* socket) {
    withoutToken_.remove(socket);
    const bool known = connections_.removeAll(socket) > 0;
    // The single `|` is needed: `||` would skip the second removal whenever the first one
    // succeeds.
    const bool marked = authenticated_.remove(socket) | tokenVerified_.remove(socket);
    if (!known && !marked && socket->property("lockmere_dropped").toBool())
        return;
    socket->setProperty("lockmere_dropped", true);
    // Deferred because this often runs inside one of the socket's own signals, where deleting it
    // directly would pull the object away from under its caller.
    socket->deleteLater();
    if (known || marked)
        emit changed();
}

void BrowserBridge::closeOverspent(QWebSocket* socket, BridgePeer* peer) {
    qCWarning(lcBridge).noquote() << "[BrowserBridge] a connection overspent its message budget and is closed";
    // Marked before close(), so messages arriving during the closing handshake are no longer
    // handled. The entry in the lists goes when the socket reports the disconnect.
    peer->closing();
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Message budget exceeded"));
}

BridgePeer* BrowserBridge::peerOf(QWebSocket* socket) {
    return socket->findChild<BridgePeer*>(QString(), Qt::FindDirectChildrenOnly);
}

// Takes the message by value so that its own copy can be wiped. When the socket is gone or not
// connected the reply is dropped, but both copies are still wiped.
void BrowserBridge::send(QWebSocket* socket, std::string message) {
    QString text = QString::fromStdString(message);
    wipe(message);
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        socket->sendTextMessage(text);
        // Written now rather than on the next pass of the event loop, when the socket reports
        // that it can take data: one wake-up less per reply.
        socket->flush();
    }
    wipe(text);
}

// --- Requests ---

void BrowserBridge::onMessage(QWebSocket* socket, const QString& text) {
    DecodedFrame frame = bridge_messages::decodeFrame(text);
    if (!frame.request) {
        // A failure reply needs an id to answer to; a frame without a usable one is only logged.
        if (frame.failureId)
            send(socket, bridge_messages::failureReply(*frame.failureId, frame.failure));
        else
            qCWarning(lcBridge).noquote() << "[BrowserBridge] request dropped:" << frame.dropReason;
        return;
    }
    BridgeRequest& request = *frame.request;
    // The token is checked on every request, not just on the first one of a connection.
    if (!request.token || !token_.matches(*request.token)) {
        send(socket, bridge_messages::failureReply(request.id, QStringLiteral("Ungueltiges Token")));
        return;
    }
    tokenVerified_.insert(socket);
    // remove() is true just for the first valid token, so the peer is told once and the connection
    // stops taking a place meant for peers without the token.
    if (withoutToken_.remove(socket)) {
        if (BridgePeer* peer = peerOf(socket))
            peer->tokenShown();
    }

    const QString action = request.action.value_or(QString());
    // Answered without guardReading(), so it works while the vault is locked, and polling it does
    // not prolong the session.
    if (action == QLatin1String("getState")) {
        send(socket, bridge_messages::successReply(request.id, stateData()));
        return;
    }
    // With no handler installed both unlock actions fall through to the unknown-action reply at
    // the end.
    if (request.action && unlockHandler_ &&
        (action == QLatin1String("unlock") || action == QLatin1String("unlockBiometric"))) {
        // Each unlock runs as its own task: other requests are not held back while it waits.
        runDetached(serveUnlock(QPointer<QWebSocket>(socket), request.id, action, std::move(request.params)),
                    QStringLiteral("BrowserBridge: unlock"));
        return;
    }
    if (request.action && (action == QLatin1String("getEntriesForDomain") ||
                           action == QLatin1String("getCredentials") || action == QLatin1String("generateTotp"))) {
        // Served without waiting, so the vault entries behind the reply cannot change halfway. An
        // exception, such as one for a parameter of the wrong type, becomes "Interner Fehler" and
        // the details go to the log.
        Outcome outcome;
        try {
            outcome = serveReading(socket, action, request.params);
        } catch (const std::exception& e) {
            logFailure(lcBridge(), QStringLiteral("[BrowserBridge] ") + action, e);
            outcome = Outcome{std::nullopt, kInternal};
        }
        if (outcome.data) {
            send(socket, bridge_messages::successReply(request.id, *outcome.data));
            wipeTexts(*outcome.data);
        } else {
            send(socket, bridge_messages::failureReply(request.id, outcome.failure));
        }
        return;
    }
    // A request without an action is answered "Unbekannte Aktion: null"; an action "foo" gives
    // "Unbekannte Aktion: foo".
    send(socket, bridge_messages::failureReply(request.id, QStringLiteral("Unbekannte Aktion: ") +
                                                               (request.action ? action : QStringLiteral("null"))));
}

// The arguments are taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> BrowserBridge::serveUnlock(QPointer<QWebSocket> socket, QString id, QString action, Json params) {
    QPointer<BrowserBridge> self(this);
    // This copy keeps the handler alive through the waits, even if the bridge lets go of it or is
    // destroyed.
    std::shared_ptr<BridgeUnlockHandler> handler = unlockHandler_;
    BridgeUnlockResult result;
    try {
        if (action == QLatin1String("unlock"))
            result = co_await handler->unlock(std::move(params));
        else
            result = co_await handler->unlockBiometric();
    } catch (const std::exception& e) {
        logFailure(lcBridge(), QStringLiteral("[BrowserBridge] ") + action, e);
        result = BridgeUnlockResult{kInternal, Json::object(), false};
    }
    if (!self)
        co_return;
    if (result.unlocked) {
        // Set even when the requesting socket has gone: the vault is open, so the session has to
        // run towards its expiry. A socket dropped or expired during the wait is no longer in
        // connections_ and is not marked.
        lastActivity_ = Clock::nowMs();
        if (socket && connections_.contains(socket.data()))
            authenticated_.insert(socket.data());
    }
    if (!socket)
        co_return;
    if (result.failure)
        send(socket, bridge_messages::failureReply(id, *result.failure));
    else
        send(socket, bridge_messages::successReply(id, std::move(result.data)));
}

Json BrowserBridge::stateData() const {
    Json data = Json::object();
    data["state"] = json::toStd(enumName(vault_->state()));
    data["vaultName"] = json::toStd(vault_->currentVaultName().value_or(QStringLiteral("Standard")));
    data["biometricAvailable"] = biometricAvailable_;
    return data;
}

// The order decides which reason the peer sees: locked, then expired, then not authenticated. Only
// a request that passes all three refreshes lastActivity_, so refused ones cannot keep a session
// alive.
std::optional<QString> BrowserBridge::guardReading(QWebSocket* socket) {
    if (!vault_->isUnlockedWithData())
        return kLocked;
    const qint64 now = Clock::nowMs();
    // An idle time of exactly kSessionTimeoutMs still passes. lastActivity_ is left as it is, so
    // that idleTick() finds the session expired and closes the connections.
    if (lastActivity_ && now - *lastActivity_ > kSessionTimeoutMs) {
        // The idle tick has not come yet: lock now; the next tick ends the session.
        try {
            vault_->lockAll();
        } catch (const std::exception& e) {
            logFailure(lcBridge(), QStringLiteral("[BrowserBridge] vault.lockAll() on an expired session"), e);
        }
        return kExpired;
    }
    if (!authenticated_.contains(socket))
        return kNotAuthenticated;
    lastActivity_ = now;
    return std::nullopt;
}

BrowserBridge::Outcome BrowserBridge::serveReading(QWebSocket* socket, const QString& action, const Json& params) {
    if (auto refused = guardReading(socket))
        return Outcome{std::nullopt, *refused};
    if (action == QLatin1String("getEntriesForDomain"))
        return entriesForDomain(params);
    if (action == QLatin1String("getCredentials"))
        return credentials(params);
    // onMessage() lets three actions through to here, so what remains is "generateTotp".
    return totp(params);
}

// Built on the first request after a vault change. The pointers it hands out last until
// onVaultChanged() drops the index, so they must not be kept beyond the request.
const BridgeEntryIndex& BrowserBridge::entryIndex() {
    if (!index_)
        index_.emplace(vault_->visibleEntries());
    return *index_;
}

BrowserBridge::Outcome BrowserBridge::entriesForDomain(const Json& params) {
    const std::optional<QString> domain = textParam(params, "domain");
    if (!domain || domain->isEmpty())
        return Outcome{std::nullopt, QStringLiteral("Domain fehlt")};
    Json items = Json::array();
    // The list says whether a password or a TOTP setup exists without containing either; those
    // take a separate request by entry id.
    for (const VaultEntryRef* ref : entryIndex().matching(*domain)) {
        const VaultEntry& entry = ref->entry;
        Json item = Json::object();
        item["id"] = json::toStd(entry.id);
        item["title"] = json::toStd(entry.title);
        // The email stands in only when there is no username at all; an empty username is sent as
        // empty.
        item["username"] = json::toStd(textOrEmpty(entry.username ? entry.username : entry.email));
        item["hasPassword"] = entry.password && !entry.password->isEmpty();
        item["hasTotp"] = entry.otp.has_value();
        item["iconBase64"] = entry.iconBase64 ? Json(json::toStd(*entry.iconBase64)) : Json(nullptr);
        items.push_back(std::move(item));
    }
    Json data = Json::object();
    data["entries"] = std::move(items);
    return Outcome{std::move(data), {}};
}

BrowserBridge::Outcome BrowserBridge::credentials(const Json& params) {
    const std::optional<QString> entryId = textParam(params, "entryId");
    // Only an absent or null id is refused here; an empty one is looked up like any other.
    if (!entryId)
        return Outcome{std::nullopt, QStringLiteral("entryId fehlt")};
    const VaultEntryRef* ref = entryIndex().firstWithId(*entryId);
    if (!ref)
        return Outcome{std::nullopt, QStringLiteral("Eintrag nicht gefunden")};
    Json data = Json::object();
    data["username"] = json::toStd(textOrEmpty(ref->entry.username));
    data["password"] = json::toStd(textOrEmpty(ref->entry.password));
    data["email"] = json::toStd(textOrEmpty(ref->entry.email));
    return Outcome{std::move(data), {}};
}

BrowserBridge::Outcome BrowserBridge::totp(const Json& params) {
    const std::optional<QString> entryId = textParam(params, "entryId");
    if (!entryId)
        return Outcome{std::nullopt, QStringLiteral("entryId fehlt")};
    const VaultEntryRef* ref = entryIndex().firstWithId(*entryId);
    if (!ref || !ref->entry.otp)
        return Outcome{std::nullopt, QStringLiteral("Eintrag oder OTP-Konfiguration nicht gefunden")};
    const TotpConfig& config = *ref->entry.otp;
    // A period of zero would divide by zero below. This and the missing code source reach the peer
    // as "Interner Fehler".
    if (config.period <= 0)
        throw std::invalid_argument("TOTP period is not positive");
    if (!totpCode_)
        throw std::logic_error("no TOTP code source installed");
    // Code and remaining time come from the same instant, so they cannot fall on different sides
    // of a period change.
    const qint64 now = Clock::nowMs();
    const qint64 seconds = floorDiv(now, 1000);
    Json data = Json::object();
    data["code"] = json::toStd(totpCode_(config, now));
    // Seconds left in the current period, from 1 up to the full period. With period 30 and 95
    // seconds, floorDiv gives 3, 95 - 90 = 5 have passed and 25 remain; at 90 seconds the result
    // is 30, not 0.
    data["remaining"] = config.period - (seconds - floorDiv(seconds, config.period) * config.period);
    data["period"] = config.period;
    return Outcome{std::move(data), {}};
}

// --- Pushes and expiry ---

void BrowserBridge::onVaultChanged() {
    // The index holds entries; whatever changed, it is read again on the next request.
    index_.reset();
    // Sent to every connection that has shown the token, authenticated or not; the biometric flag
    // is left out of this push.
    broadcast(bridge_messages::push(QStringLiteral("stateChanged"), [this] {
        Json data = stateData();
        data.erase("biometricAvailable");
        return data;
    }()));
}

void BrowserBridge::broadcast(const std::string& message) {
    const QString text = QString::fromStdString(message);
    // Collected first, because taking sockets off connections_ inside the loop would disturb the
    // iteration. A failed socket gets no further pushes; its deletion is left to dropConnection()
    // or stop().
    QList<QWebSocket*> failed;
    for (QWebSocket* socket : std::as_const(connections_)) {
        if (!tokenVerified_.contains(socket))
            continue;
        if (socket->state() != QAbstractSocket::ConnectedState || socket->sendTextMessage(text) < 0)
            failed.append(socket);
    }
    for (QWebSocket* socket : std::as_const(failed))
        connections_.removeAll(socket);
    if (!failed.isEmpty())
        emit changed();
}

// Does nothing until an unlock through the bridge has set lastActivity_, so a vault opened in the
// program alone is not locked from here.
void BrowserBridge::idleTick() {
    if (lastActivity_ && Clock::nowMs() - *lastActivity_ > kSessionTimeoutMs)
        expireSession();
}

void BrowserBridge::expireSession() {
    // A failed lock is logged and the session still ends: the peers are told and their connections
    // closed.
    try {
        vault_->lockAll();
    } catch (const std::exception& e) {
        logFailure(lcBridge(), QStringLiteral("[BrowserBridge] vault.lockAll() during session expiry"), e);
    }
    Json data = Json::object();
    data["reason"] = "idle_timeout";
    data["timeoutMinutes"] = kSessionTimeoutMs / 60'000;
    // Has to come before the lists are cleared, since broadcast() finds its receivers through
    // connections_ and tokenVerified_.
    broadcast(bridge_messages::push(QStringLiteral("sessionExpired"), std::move(data)));
    // The loop below works on this copy, because closing a socket can lead back into
    // dropConnection(), which changes the member list.
    const QList<QWebSocket*> open = connections_;
    connections_.clear();
    authenticated_.clear();
    tokenVerified_.clear();
    // Without a timestamp the next tick does not expire the session again, and a new connection is
    // not let in by the reconnect window.
    lastActivity_.reset();
    for (QWebSocket* socket : open) {
        if (BridgePeer* peer = peerOf(socket))
            peer->closing();
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Session expired"));
    }
    emit changed();
}

}  // namespace lockmere
