#pragma once

#include "app/core/model/SyncMeta.h"

#include <QList>
#include <QString>

#include <qcorotask.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace lockmere {

// What sharing needs of the own cloud: the sync service's provider and session, the backend's
// shared-vault endpoints and the shared-vault sync. The program puts it together from the sync
// service where it starts up; tests give their own. Every backend call throws
// TandrelCloudException on failure (also when nobody is signed in).
class SharingCloud {
public:
    using Json = nlohmann::ordered_json;

    virtual ~SharingCloud() = default;

    // The active sync provider is the own cloud.
    virtual bool isOwnCloudActive() const = 0;
    // The own cloud's client is connected and holds an access token.
    virtual bool isSignedIn() const = 0;
    virtual std::optional<QString> accountEmail() const = 0;
    virtual std::optional<QString> accountUserId() const = 0;

    virtual QCoro::Task<Json> shareVault(QString codeHash, QString email, QString vaultId, QString vaultName,
                                         QString wrappedVaultKey, QString wrappingIv, QString wrappingTag) = 0;
    virtual QCoro::Task<Json> acceptInvitation(QString codeHash, QString invitationId, Json kdf, QString shareKey,
                                               QString wrappedVaultKey, QString wrappingIv, QString wrappingTag) = 0;
    virtual QCoro::Task<void> rejectInvitation(QString invitationId, QString shareKey) = 0;
    virtual QCoro::Task<QList<Json>> getPendingInvitations() = 0;
    virtual QCoro::Task<Json> getVaultMembers(QString vaultId) = 0;
    virtual QCoro::Task<void> revokeInvitation(QString vaultId, QString invitationId) = 0;
    virtual QCoro::Task<void> removeVaultMember(QString vaultId, QString userId) = 0;
    virtual QCoro::Task<Json> registerFirmVault(QString name, QString wrappedVaultKey, QString wrappingIv,
                                                QString wrappingTag) = 0;
    // The shared vault's file text; none when the backend has none.
    virtual QCoro::Task<std::optional<QString>> getSharedVaultData(QString shareKey) = 0;
    // One run of the shared-vault sync for this file (its outcome is the sync service's).
    virtual QCoro::Task<void> syncSharedVault(QString fileText, SyncMeta localMeta, QString shareKey) = 0;

protected:
    SharingCloud() = default;
    SharingCloud(const SharingCloud&) = default;
    SharingCloud& operator=(const SharingCloud&) = default;
};

}  // namespace lockmere
