#pragma once

#include "app/sync/drives/DriveClient.h"

namespace lockmere {

// The OneDrive backend: the registry and one file per vault below the application's special
// folder ("approot"), through Microsoft Graph v1.0. Graph addresses items by path, so nothing
// is cached.
class OneDriveSyncClient final : public DriveClient {
public:
    static QString accessTokenStorageKey() { return QStringLiteral("onedrive_access_token"); }
    static QString refreshTokenStorageKey() { return QStringLiteral("onedrive_refresh_token"); }
    static QString scope() { return QStringLiteral("Files.ReadWrite.AppFolder offline_access"); }
    // Graph paths of the registry's and a vault's item (their content: + ":/content").
    static QString registryItemPath();
    static QString vaultItemPath(const QString& vaultId);

    // `redirectUri`: "http://localhost", or "http://localhost:<port>" of a loopback login.
    explicit OneDriveSyncClient(QString clientId, QString redirectUri = QStringLiteral("http://localhost"),
                                ProtectedStore* storage = nullptr, std::unique_ptr<PinnedHttpClient> http = nullptr);

    SyncProvider provider() const override { return SyncProvider::onedrive; }
    QCoro::Task<void> connect() override;
    // Nothing is sent to Microsoft (tokens stay valid there until they expire).
    QCoro::Task<void> disconnect() override;

    QCoro::Task<std::optional<RemoteSyncMeta>> fetchRemoteMeta(SyncTarget target) override;
    QCoro::Task<void> uploadVault(SyncTarget target, QString fileText) override;
    QCoro::Task<std::optional<QString>> downloadVault(SyncTarget target) override;
    QCoro::Task<void> uploadRegistry(QString registryJson) override;
    QCoro::Task<std::optional<QString>> downloadRegistry() override;
    QCoro::Task<QStringList> listVaults() override;

    QString redirectUri() const override { return redirectUri_; }
    QUrl authorizeUrl(const QString& verifier, const QString& state) const override;

protected:
    QString accessTokenKey() const override { return accessTokenStorageKey(); }
    QString refreshTokenKey() const override { return refreshTokenStorageKey(); }
    QString notConnectedText() const override { return QStringLiteral("Nicht mit OneDrive verbunden."); }
    QString notAuthorizedText() const override {
        return QStringLiteral("Nicht mit OneDrive verbunden. Bitte zuerst autorisieren.");
    }
    QUrl tokenUrl() const override;
    Form refreshForm(const QString& refreshToken) const override;
    Form exchangeForm(const QString& code, const QString& verifier) const override;
    [[noreturn]] void fail(const QString& message) const override;

private:
    QCoro::Task<HttpReply> get(QString path, bool strict);
    QCoro::Task<HttpReply> put(QString path, QString text);

    QString redirectUri_;
};

}  // namespace lockmere
