#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/Json.h"
#include "app/platform/network/HttpReply.h"
#include "app/sharing/emergency/EmergencyKeyPair.h"
#include "app/sharing/emergency/EmergencySettings.h"

#include <qcorotask.h>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lockmere {

class PinnedHttpClient;
class Preferences;

// The client of the backend's emergency-access endpoints under /api/emergency/. Every screen
// makes its own over its own pinned HTTPS client and closes it when it goes away; each call
// carries the caller's bearer token and has the usual 30 s limit. Transport failures become
// EmergencyNetworkExceptions, refusals EmergencyServiceExceptions with the server's text.
class EmergencyApiClient {
public:
    // A vault id and its 32-byte key, in registry order. The caller owns and wipes the keys.
    using VaultKeys = std::vector<std::pair<QString, SecureBytes>>;

    // Without `http`, a pinned client for the backend host. `preferences` (may be null) keeps
    // the own public key under "lockmere_emergency_public_key_v1".
    explicit EmergencyApiClient(std::unique_ptr<PinnedHttpClient> http = nullptr, Preferences* preferences = nullptr);
    ~EmergencyApiClient();
    EmergencyApiClient(const EmergencyApiClient&) = delete;
    EmergencyApiClient& operator=(const EmergencyApiClient&) = delete;

    QCoro::Task<QList<Json>> listContacts(QString token);
    QCoro::Task<EmergencySettings> getEmergencySettings(QString token);
    QCoro::Task<void> putEmergencySettings(QString token, Json body);
    // std::invalid_argument "waitHours must be 24..168" before any request.
    QCoro::Task<void> setWaitHours(QString token, int hours);
    // The contact's public key, or none when the contact has set none up.
    QCoro::Task<std::optional<QString>> getContactPublicKey(QString token, QString email);
    QCoro::Task<void> deleteContact(QString token, QString id);
    // The number of contacts the reset revoked; drops the cached public key.
    QCoro::Task<int> resetKeypair(QString token);
    // The emergency invitations addressed to the user that are still open or accepted, each with
    // its owner's wait time ("waitHours"): GET /api/emergency/invitations.
    QCoro::Task<QList<Json>> listInvitations(QString token);
    // Accepts or declines one invitation: POST /api/emergency/invitations/<id>/accept or
    // /decline, no body.
    QCoro::Task<void> answerInvitation(QString token, QString id, bool accept);

    // Creates and uploads the key pair on first use; afterwards proves that the stored private
    // key opens with the master password (EmergencyKeypairException when it does not).
    QCoro::Task<QString> ensureKeyPair(QString token, QString masterPassword);
    // Enrols one contact: the share of its slot of every vault key, sealed for the contact.
    // `keyPair` and `vaultKeys` stay owned (and wiped) by the caller; every share made here is
    // wiped before returning, also on failure.
    QCoro::Task<Json> addContact(const VaultKeys& vaultKeys, QString token, QString contactEmail,
                                 QString contactPublicKey, int n, const EmergencyKeyPair& keyPair,
                                 std::optional<QString> currentVaultId, const SecureBytes& currentVaultKey, int m);

    void close();
    bool isClosed() const;

private:
    QCoro::Task<Json> call(const char* method, QString path, QString token, std::optional<Json> body = std::nullopt);
    QCoro::Task<QList<std::optional<int>>> heldShareXs(QList<Json> contacts, QString token,
                                                       const EmergencyKeyPair& keyPair);
    void cachePublicKey(const QString& publicKey);
    void dropPublicKey();

    std::unique_ptr<PinnedHttpClient> http_;
    Preferences* preferences_;
};

}  // namespace lockmere
