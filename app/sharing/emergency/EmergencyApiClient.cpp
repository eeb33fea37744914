/*
 * Talks to the backend's emergency-access endpoints and does the key work their requests need. The
 * endpoint methods go through call(), which adds the bearer token, translates transport failures
 * and has the reply checked; they then pick their fields out of its "data" member. ensureKeyPair()
 * creates the owner's key pair or tests that the master password opens the stored one.
 * addContact() first learns which share numbers are taken, then splits each vault key, seals one
 * share of each for the contact and posts them together. The token comes with each call, and the
 * public key is cached in the preferences if there are any.
 */
#include "app/sharing/emergency/EmergencyApiClient.h"

#include "app/platform/Preferences.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/platform/network/TransportErrors.h"
#include "app/sharing/emergency/EmergencyExceptions.h"
#include "app/sharing/emergency/EmergencyReplies.h"
#include "app/sharing/emergency/OwnerCoefficientStream.h"
#include "app/sharing/emergency/ShareSealing.h"
#include "app/sharing/emergency/ThresholdSplit.h"

#include <QUrl>

#include <stdexcept>
#include <vector>

namespace lockmere {

namespace {

const QString kPublicKeyPreference = QStringLiteral("lockmere_emergency_public_key_v1");

// StrictMode matters for the path: the default mode of setPath() takes its text as decoded and
// would encode the percent signs again, turning "%40" into "%2540".
QUrl urlOf(const QString& path) {
    const CloudConfig& config = CloudConfig::current();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(config.backendHost);
    if (config.backendPort)
        url.setPort(*config.backendPort);
    // The path is already percent-encoded where it carries an e-mail or id.
    url.setPath(path, QUrl::StrictMode);
    return url;
}

// The result points into `reply`, so callers keep the reply in a named variable for as long as
// they use it.
const Json& dataObject(const Json& reply) {
    const auto it = reply.find("data");
    if (it == reply.end() || !it->is_object())
        throw JsonShapeError("data is not an object");
    return *it;
}

// An empty list is a valid answer and gives an empty result, while a missing one is an error.
// Callers can thus tell "no contacts" from a malformed reply.
QList<Json> objectList(const Json& data, const char* key) {
    const Json* list = json::optArray(data, key);
    if (!list)
        throw JsonShapeError(std::string(key) + " is missing");
    QList<Json> out;
    for (const Json& item : *list)
        out.append(json::asObject(item, key));
    return out;
}

// Any status but "revoked" counts, also none at all, so in doubt a contact keeps its share number
// occupied.
bool isActive(const Json& contact) { return json::optString(contact, "status") != QStringLiteral("revoked"); }

}  // namespace

// Without a client passed in, the pinned default is created. Null preferences are allowed and
// switch the public-key cache off.
EmergencyApiClient::EmergencyApiClient(std::unique_ptr<PinnedHttpClient> http, Preferences* preferences)
    : http_(http ? std::move(http) : createPinnedHttpClient()), preferences_(preferences) {}

EmergencyApiClient::~EmergencyApiClient() { close(); }

// The check allows repeated calls, which happen when the destructor follows an explicit close().
void EmergencyApiClient::close() {
    if (http_ && !http_->isClosed())
        http_->close();
}

bool EmergencyApiClient::isClosed() const { return !http_ || http_->isClosed(); }

// Path, token and body are taken by value so that the coroutine owns them while it waits. `method`
// is copied into the request before the first wait.
QCoro::Task<Json> EmergencyApiClient::call(const char* method, QString path, QString token, std::optional<Json> body) {
    HttpRequest request;
    request.method = QByteArray(method);
    request.url = urlOf(path);
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}};
    if (body)
        request.body = QByteArray::fromStdString(json::dump(*body));
    HttpReply reply;
    // Three transport failures become EmergencyNetworkException with a German text; other
    // exceptions pass through unchanged.
    try {
        reply = co_await http_->send(std::move(request));
    } catch (const SocketException&) {
        throw EmergencyNetworkException(QStringLiteral("Keine Verbindung zum Server. Bitte Internet pruefen."));
    } catch (const RequestTimeoutException&) {
        throw EmergencyNetworkException(
            QStringLiteral("Zeitueberschreitung beim Server. Bitte spaeter erneut versuchen."));
    } catch (const HttpClientException&) {
        throw EmergencyNetworkException(QStringLiteral("Verbindung zum Server fehlgeschlagen."));
    }
    // Stands outside the try block, so what this check throws reaches the caller as it is and is
    // not mistaken for a connection failure.
    co_return emergency::checkEmergencyResponse(reply);
}

QCoro::Task<QList<Json>> EmergencyApiClient::listContacts(QString token) {
    const Json reply = co_await call("GET", QStringLiteral("/api/emergency/contacts"), token);
    co_return objectList(dataObject(reply), "contacts");
}

QCoro::Task<EmergencySettings> EmergencyApiClient::getEmergencySettings(QString token) {
    const Json reply = co_await call("GET", QStringLiteral("/api/emergency/settings"), token);
    const Json& data = dataObject(reply);
    EmergencySettings settings;
    settings.publicKey = json::optString(data, "publicKey");
    if (const Json* encrypted = json::find(data, "encryptedPrivateKey"))
        settings.encryptedPrivateKey = EncryptedPrivateKey::fromJson(*encrypted);
    if (const Json* hours = json::find(data, "waitHours")) {
        if (!hours->is_number())
            throw JsonShapeError("waitHours is not a number");
        // Read as a double and cut towards zero, so 48, 48.0 and 48.9 all give 48.
        settings.waitHours = static_cast<int>(hours->get<double>());
    }
    co_return settings;
}

QCoro::Task<void> EmergencyApiClient::putEmergencySettings(QString token, Json body) {
    co_await call("PUT", QStringLiteral("/api/emergency/settings"), token, std::move(body));
}

QCoro::Task<void> EmergencyApiClient::setWaitHours(QString token, int hours) {
    // Both limits are allowed: 24 and 168 pass, 23 and 169 throw before anything is sent. As this
    // is a coroutine, the caller sees the exception when it awaits the task.
    if (hours < 24 || hours > 168)
        throw std::invalid_argument("waitHours must be 24..168");
    Json body = Json::object();
    body["waitHours"] = hours;
    co_await call("PUT", QStringLiteral("/api/emergency/settings"), token, std::move(body));
}

QCoro::Task<std::optional<QString>> EmergencyApiClient::getContactPublicKey(QString token, QString email) {
    const Json reply = co_await call(
        "GET", QStringLiteral("/api/emergency/public-key/") + emergency::encodePathComponent(email), token);
    const Json* data = json::find(reply, "data");
    // Here a reply without a data object means that no key is known for the contact, whereas
    // dataObject() would throw.
    if (!data || !data->is_object())
        co_return std::nullopt;
    co_return json::optString(*data, "publicKey");
}

QCoro::Task<void> EmergencyApiClient::deleteContact(QString token, QString id) {
    // Encoded although ids are plain: a reply's id must not be able to reach another path.
    co_await call("DELETE", QStringLiteral("/api/emergency/contacts/") + emergency::encodePathComponent(id), token);
}

QCoro::Task<int> EmergencyApiClient::resetKeypair(QString token) {
    const Json reply = co_await call("POST", QStringLiteral("/api/emergency/keypair/reset"), token);
    // Comes after the request, so a failed reset leaves the cached key in place.
    dropPublicKey();
    const Json* data = json::find(reply, "data");
    if (!data || !data->is_object())
        co_return 0;
    const Json* count = json::find(*data, "revokedContacts");
    // The reset has already succeeded at this point, so an unusable count is reported as 0 and not
    // as a failure.
    co_return count && count->is_number() ? static_cast<int>(count->get<double>()) : 0;
}

QCoro::Task<QList<Json>> EmergencyApiClient::listInvitations(QString token) {
    const Json reply = co_await call("GET", QStringLiteral("/api/emergency/invitations"), token);
    co_return objectList(dataObject(reply), "invitations");
}

QCoro::Task<void> EmergencyApiClient::answerInvitation(QString token, QString id, bool accept) {
    co_await call("POST",
                  QStringLiteral("/api/emergency/invitations/") + emergency::encodePathComponent(id) +
                      (accept ? QStringLiteral("/accept") : QStringLiteral("/decline")),
                  token);
}

// Works from what the server holds. Without a public key, a new pair is generated, encrypted under
// the password, uploaded and cached. With a public key and an encrypted private key, the private
// key is opened just to test the password and wiped again. With a public key alone there is
// nothing to open, and the password goes unused.
QCoro::Task<QString> EmergencyApiClient::ensureKeyPair(QString token, QString masterPassword) {
    const EmergencySettings settings = co_await getEmergencySettings(token);
    if (!settings.publicKey) {
        EmergencyKeyPair keyPair = emergency::generateKeyPair();  // wipes itself on every path
        const EncryptedPrivateKey encrypted = co_await emergency::encryptKeyPair(keyPair, masterPassword);
        Json body = Json::object();
        body["publicKey"] = json::toStd(keyPair.publicKey);
        body["encryptedPrivateKey"] = encrypted.toJson();
        // The body now holds the encrypted form, so the private key need not stay in memory during
        // the upload. The public half is still read below.
        emergency::wipePrivateKey(keyPair);
        co_await putEmergencySettings(token, std::move(body));
        // Cached after the upload, so a failed request does not leave a key in the cache that the
        // server never accepted.
        cachePublicKey(keyPair.publicKey);
        co_return keyPair.publicKey;
    }
    if (settings.encryptedPrivateKey) {
        try {
            EmergencyKeyPair opened =
                co_await emergency::decryptKeyPair(*settings.encryptedPrivateKey, masterPassword, *settings.publicKey);
            emergency::wipePrivateKey(opened);
        } catch (const PrivateKeyDecryptError& e) {
            // A damaged blob cannot be cured by retyping the password, so this kind tells the user
            // to reset the key. Each other kind asks to check the password. The kind travels along
            // for callers that need to distinguish them.
            if (e.kind() == EmergencyKeypairError::localBlobCorrupt)
                throw EmergencyKeypairException(
                    QStringLiteral("Die lokal gespeicherte Notfall-Schluesseldatei ist beschaedigt. Bitte den "
                                   "Notfall-Schluessel zuruecksetzen und Kontakte neu einladen."),
                    e.kind());
            throw EmergencyKeypairException(
                QStringLiteral(
                    "Gespeicherter Emergency-Key laesst sich nicht entsperren. Bitte Master-Passwort pruefen."),
                e.kind());
        }
    }
    cachePublicKey(*settings.publicKey);
    co_return *settings.publicKey;
}

// Gives one entry per active contact, holding the share number where it can be read. Contacts are
// handled one after the other, with a key request for each that has an envelope and an e-mail. A
// failure of that request ends the whole lookup, while an envelope that does not open just leaves
// its entry unknown.
QCoro::Task<QList<std::optional<int>>> EmergencyApiClient::heldShareXs(QList<Json> contacts, QString token,
                                                                       const EmergencyKeyPair& keyPair) {
    // The owner can open the envelopes it sealed: the x of a share is its first byte.
    QList<std::optional<int>> held;
    for (const Json& contact : contacts) {
        if (!isActive(contact))
            continue;
        std::optional<int> x;
        const auto envelope = json::optString(contact, "encryptedShare");
        const auto email = json::optString(contact, "contactEmail");
        if (envelope && email) {
            const auto publicKey = co_await getContactPublicKey(token, *email);
            if (publicKey) {
                try {
                    const SecureBytes share = emergency::openShare(*envelope, keyPair, *publicKey);
                    if (!share.empty())
                        x = share[0];
                } catch (const std::exception&) {
                    // Sealed under an earlier key pair or damaged: its x stays unknown.
                }
            }
        }
        // Appended even when unknown, so the length of the list still tells how many contacts hold
        // a share.
        held.append(x);
    }
    co_return held;
}

// `vaultKeys`, `keyPair` and `currentVaultKey` are references that are used after several waits,
// so the caller must keep them alive until the task has finished.
QCoro::Task<Json> EmergencyApiClient::addContact(const VaultKeys& vaultKeys, QString token, QString contactEmail,
                                                 QString contactPublicKey, int n, const EmergencyKeyPair& keyPair,
                                                 std::optional<QString> currentVaultId,
                                                 const SecureBytes& currentVaultKey, int m) {
    const QList<Json> contacts = co_await listContacts(token);
    const QList<std::optional<int>> held = co_await heldShareXs(contacts, token, keyPair);
    // Chosen before any key is split, so a full set of slots ends the operation without a share
    // being made or sent.
    const std::optional<int> x = emergency::chooseShareX(held, n);
    if (!x)
        throw EmergencyServiceException(QStringLiteral("Alle Share-Slots sind bereits vergeben."));
    // Share numbers count from 1 and the vector from 0: x = 3 takes shares[2]. This relies on
    // splitSecret() returning the shares in the order of x.
    const auto slot = static_cast<std::size_t>(*x - 1);

    // Shares are SecureBytes: each one wipes itself when the vectors go, also on failure.
    auto shareOf = [&](const QString& vaultId, const SecureBytes& key) {
        // Each contact is added by a separate call that splits the key anew and keeps a single
        // share. Threshold shares combine only if they lie on the same polynomial, so the
        // coefficients are built from values that do not depend on the contact: the owner's
        // private key, the vault id, m and n. Bringing in anything specific to the contact or the
        // call would make the shares incompatible.
        emergency::OwnerCoefficientStream coefficients(keyPair.privateKey, vaultId, m, n);
        std::vector<SecureBytes> shares = emergency::splitSecret(key, m, n, coefficients);
        return emergency::sealShare(contactPublicKey, keyPair, shares[slot]);
    };
    Json body = Json::object();
    body["contactEmail"] = json::toStd(contactEmail);
    body["encryptedShare"] = json::toStd(shareOf(currentVaultId.value_or(QString()), currentVaultKey));
    body["threshold"] = m;
    body["n"] = n;
    if (currentVaultId) {
        Json vaultShares = Json::array();
        for (const auto& [vaultId, key] : vaultKeys) {
            // The current vault already travels as "encryptedShare" above. The others use the same
            // slot, so the contact has one share number across all vaults.
            if (vaultId == *currentVaultId)
                continue;
            Json share = Json::object();
            share["vaultId"] = json::toStd(vaultId);
            share["encryptedShare"] = json::toStd(shareOf(vaultId, key));
            vaultShares.push_back(std::move(share));
        }
        // With no other vault to share, the member is left out instead of being sent as an empty
        // array.
        if (!vaultShares.empty())
            body["vaultShares"] = std::move(vaultShares);
    }
    const Json reply = co_await call("POST", QStringLiteral("/api/emergency/contacts"), token, std::move(body));
    // The data object is copied into the task's result before `reply` goes out of scope.
    co_return dataObject(reply);
}

void EmergencyApiClient::cachePublicKey(const QString& publicKey) {
    if (!preferences_)
        return;
    try {
        preferences_->setValue(kPublicKeyPreference, publicKey);
    } catch (...) {
        // A preference that cannot be written only loses a cache.
    }
}

// A failure is swallowed because the reset on the server is already done and must not look failed
// to the caller.
void EmergencyApiClient::dropPublicKey() {
    if (!preferences_)
        return;
    try {
        preferences_->remove(kPublicKeyPreference);
    } catch (...) {
    }
}

}  // namespace lockmere
