/*
 * Looks up and creates the tokens that tie a request to an account, and extracts sync metadata
 * from stored vault text. issueSession fills the two token maps, and userOf later reads the access
 * map to turn a bearer header back into a user id.
 */
#include "tools/cloud_standin/BackendState.h"

#include "tools/cloud_standin/CloudStandIn.h"

#include <openssl/rand.h>

namespace lockmere::standin {

std::optional<QString> BackendState::userOf(const Request& request) const {
    const std::optional<QByteArray> header = request.header("Authorization");
    if (!header || !header->startsWith("Bearer "))
        return std::nullopt;
    const auto it = accessTokens.find(QString::fromUtf8(header->mid(7)));
    if (it == accessTokens.end())
        return std::nullopt;
    return *it;
}

const BackendState::Account* BackendState::accountById(const QString& userId) const {
    // Accounts are keyed by e-mail, so finding one by id needs a scan. The pointer refers into the
    // map and should not be kept across changes to it.
    for (const Account& account : accounts) {
        if (account.userId == userId)
            return &account;
    }
    return nullptr;
}

QString BackendState::newToken(int bytes) {
    // Each byte becomes two hex digits, so the default 24 bytes give 48 characters.
    QByteArray raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes);
    return QString::fromLatin1(raw.toHex());
}

nlohmann::ordered_json BackendState::issueSession(const QString& userId) {
    const QString access = newToken();
    const QString refresh = newToken();
    accessTokens.insert(access, userId);
    refreshTokens.insert(refresh, userId);
    return {{"token", access.toStdString()}, {"refreshToken", refresh.toStdString()}};
}

nlohmann::ordered_json metaOfVaultText(const QString& text) {
    const auto file = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    if (!file.is_object())
        return meta;
    const auto sync = file.find("sync");
    if (sync == file.end() || !sync->is_object())
        return meta;
    // Missing keys are left out of the reply instead of being sent as null.
    for (const char* key : {"lastModified", "checksum", "deviceId"}) {
        const auto value = sync->find(key);
        if (value != sync->end())
            meta[key] = *value;
    }
    return meta;
}

}  // namespace lockmere::standin
