#pragma once

#include "app/sync/drives/DriveClient.h"

#include <QHash>
#include <QSet>

namespace lockmere {

// The Google Drive backend: the registry "vaults.json" and one file per vault in the hidden
// application data folder, through Drive API v3. Drive addresses files by id, so the ids
// found by name (or made by a create) are cached for the life of the process.
class GDriveSyncClient final : public DriveClient {
public:
    static QString accessTokenStorageKey() { return QStringLiteral("gdrive_access_token"); }
    static QString refreshTokenStorageKey() { return QStringLiteral("gdrive_refresh_token"); }
    static QString appDataScope() { return QStringLiteral("https://www.googleapis.com/auth/drive.appdata"); }

    // The search texts; quotes and backslashes in the vault id are escaped.
    static QString registrySearch();
    static QString vaultSearch(const QString& vaultId);
    static QString listingSearch();
    // "/files?spaces=appDataFolder&q=<search, percent-encoded>&fields=files(id,name)"
    static QString searchPath(const QString& search);

    explicit GDriveSyncClient(QString clientId, ProtectedStore* storage = nullptr,
                              std::unique_ptr<PinnedHttpClient> http = nullptr);

    SyncProvider provider() const override { return SyncProvider::gdrive; }
    QCoro::Task<void> connect() override;
    QCoro::Task<void> disconnect() override;

    QCoro::Task<std::optional<RemoteSyncMeta>> fetchRemoteMeta(SyncTarget target) override;
    QCoro::Task<void> uploadVault(SyncTarget target, QString fileText) override;
    QCoro::Task<std::optional<QString>> downloadVault(SyncTarget target) override;
    QCoro::Task<void> uploadRegistry(QString registryJson) override;
    QCoro::Task<std::optional<QString>> downloadRegistry() override;
    QCoro::Task<QStringList> listVaults() override;

    QString redirectUri() const override;
    QUrl authorizeUrl(const QString& verifier, const QString& state) const override;

    std::optional<QString> cachedFileId(const QString& vaultId) const;
    const std::optional<QString>& registryFileId() const { return registryFileId_; }

protected:
    QString accessTokenKey() const override { return accessTokenStorageKey(); }
    QString refreshTokenKey() const override { return refreshTokenStorageKey(); }
    QString notConnectedText() const override { return QStringLiteral("Nicht mit Google Drive verbunden."); }
    QString notAuthorizedText() const override {
        return QStringLiteral("Nicht mit Google Drive verbunden. Bitte zuerst autorisieren.");
    }
    QUrl tokenUrl() const override;
    Form refreshForm(const QString& refreshToken) const override;
    Form exchangeForm(const QString& code, const QString& verifier) const override;
    [[noreturn]] void fail(const QString& message) const override;

private:
    QCoro::Task<HttpReply> get(QString path, bool strict);
    // The first file id a search finds; none when Drive answers 200 with no file. Any other
    // reply is an error: taken for "absent", it would make the next upload create a second
    // file of the same name, and the devices would part ways.
    QCoro::Task<std::optional<QString>> searchFileId(QString search);
    QCoro::Task<std::optional<QString>> vaultFileId(const QString& vaultId);
    QCoro::Task<HttpReply> updateContent(QString fileId, QString text);
    QCoro::Task<HttpReply> createFile(QString name, QString boundaryPrefix, QString text);

    QHash<QString, QString> fileIdCache_;
    // Vaults whose last search found no file (the upload that follows creates it).
    QSet<QString> searchedAbsent_;
    std::optional<QString> registryFileId_;
};

}  // namespace lockmere
