#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace lockmere::standin {

struct Request;

// The in-memory state of the stand-in backend: accounts and their tokens, each account's vault
// files and registry, shared and company vaults with their members and invitations, and the
// feedback and invitation-mail logs. Nothing is persisted.
struct BackendState {
    struct Account {
        QString userId;
        QString email;
        QByteArray passwordDigest;  // SHA-256 of salt and password
        QByteArray salt;
    };
    struct StoredVault {
        QString data;  // the vault-file text as uploaded
        QString vaultName;
    };
    struct Member {
        QString email;
        QString role;  // owner, editor, viewer
        bool hasWrappedKey = false;
        bool pendingKeyExchange = false;
        nlohmann::ordered_json wrappedKey;  // {wrappedVaultKey, wrappingIv, wrappingTag[, kdf]}
    };
    struct Invitation {
        QString id;
        QString email;
        QString role;
        QString codeHash;
        nlohmann::ordered_json wrappedKey;
        qint64 expiresAtMs = 0;
    };
    struct SharedVault {
        QString shareKey;
        QString vaultName;
        bool isFirmVault = false;
        QString ownerUserId;
        QString ownerVaultId;  // the owner's local vault id (shared personal vaults)
        std::optional<QString> data;
        QMap<QString, Member> members;  // by user id
        QList<Invitation> invitations;
    };
    struct Feedback {
        QString userId;
        nlohmann::ordered_json body;
    };

    QMap<QString, Account> accounts;                   // by e-mail (lower case)
    QMap<QString, QString> accessTokens;               // token -> user id
    QMap<QString, QString> refreshTokens;              // token -> user id
    QMap<QString, QMap<QString, StoredVault>> vaults;  // user id -> vault id -> file
    QMap<QString, QString> registries;                 // user id -> registry text
    QMap<QString, SharedVault> sharedVaults;           // by share key
    QList<Feedback> feedback;
    QList<nlohmann::ordered_json> inviteMails;

    // The user id of the request's bearer token, or none.
    std::optional<QString> userOf(const Request& request) const;
    const Account* accountById(const QString& userId) const;
    // A new random token or id (hex).
    static QString newToken(int bytes = 24);
    // Issues an access and a refresh token for the user.
    nlohmann::ordered_json issueSession(const QString& userId);
    // Makes every access token invalid (the clients then refresh).
    void expireAccessTokens() { accessTokens.clear(); }
};

// The sync block of a stored vault-file text as a metadata reply; an empty object when the text
// carries none.
nlohmann::ordered_json metaOfVaultText(const QString& text);

}  // namespace lockmere::standin
