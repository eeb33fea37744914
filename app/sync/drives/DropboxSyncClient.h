#pragma once

#include "app/sync/drives/DriveClient.h"

namespace lockmere {

// The Dropbox backend: the registry and one file per vault in "/Apps/Lockmere", through
// Dropbox API v2 (RPC endpoints on the API host, file transfers on the content host).
class DropboxSyncClient final : public DriveClient {
public:
    static QString accessTokenStorageKey() { return QStringLiteral("dropbox_access_token"); }
    static QString refreshTokenStorageKey() { return QStringLiteral("dropbox_refresh_token"); }
    static QString folderPath() { return QStringLiteral("/Apps/Lockmere"); }
    static QString registryPath() { return QStringLiteral("/Apps/Lockmere/vaults.json"); }
    static QString vaultPath(const QString& vaultId);

    explicit DropboxSyncClient(QString appKey, ProtectedStore* storage = nullptr,
                               std::unique_ptr<PinnedHttpClient> http = nullptr);

    SyncProvider provider() const override { return SyncProvider::dropbox; }
    QCoro::Task<void> connect() override;
    QCoro::Task<void> disconnect() override;

    QCoro::Task<std::optional<RemoteSyncMeta>> fetchRemoteMeta(SyncTarget target) override;
    QCoro::Task<void> uploadVault(SyncTarget target, QString fileText) override;
    QCoro::Task<std::optional<QString>> downloadVault(SyncTarget target) override;
    QCoro::Task<void> uploadRegistry(QString registryJson) override;
    QCoro::Task<std::optional<QString>> downloadRegistry() override;
    QCoro::Task<QStringList> listVaults() override;

    // The backend page that hands the login back to the program as a link.
    QString redirectUri() const override;
    QUrl authorizeUrl(const QString& verifier, const QString& state) const override;

protected:
    QString accessTokenKey() const override { return accessTokenStorageKey(); }
    QString refreshTokenKey() const override { return refreshTokenStorageKey(); }
    QString notConnectedText() const override { return QStringLiteral("Nicht mit Dropbox verbunden."); }
    QString notAuthorizedText() const override {
        return QStringLiteral("Nicht mit Dropbox verbunden. Bitte zuerst autorisieren.");
    }
    QUrl tokenUrl() const override;
    Form refreshForm(const QString& refreshToken) const override;
    Form exchangeForm(const QString& code, const QString& verifier) const override;
    [[noreturn]] void fail(const QString& message) const override;

private:
    // POST of an RPC endpoint under "/2" with a JSON argument (none: empty body).
    QCoro::Task<HttpReply> rpc(QString path, std::optional<QByteArray> argument, bool strict);
    QCoro::Task<HttpReply> uploadFile(QString path, QString text);
    QCoro::Task<HttpReply> downloadFile(QString path);
};

}  // namespace lockmere
