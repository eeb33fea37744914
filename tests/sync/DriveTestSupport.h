#pragma once

// Shared set-up of the drive tests: the three drive APIs as one loopback stand-in whose
// certificate authority the drive clients trust, every drive host pointed at it, an in-memory
// protected store, and a fake browser that plays the user's part of a login.

#include "app/core/model/VaultFile.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/platform/ui/UrlLauncher.h"
#include "app/sync/SyncService.h"
#include "app/sync/drives/DriveConfig.h"
#include "app/sync/drives/DropboxSyncClient.h"
#include "app/sync/drives/GDriveSyncClient.h"
#include "app/sync/drives/OneDriveSyncClient.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"
#include "tools/drive_standin/DriveStandIn.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lockmere::test {

using Drive = standin::DriveStandIn::Drive;

// Plays the browser: agrees on the provider's page (the stand-in issues the code) and follows
// the redirect, to the loopback server of a OneDrive login or, for the drives that return
// through the backend page, as the "lockmere://oauth/<provider>" link that page hands on.
class FakeBrowser final : public UrlLauncher {
public:
    explicit FakeBrowser(standin::DriveStandIn& drives) : drives_(drives) {}

    bool openExternal(const QUrl& url) override {
        opened.append(url);
        if (!succeed)
            return false;
        if (!followRedirects)
            return true;
        // Later, as a browser would: the program's call returns first.
        QTimer::singleShot(0, [this, url] { follow(drives_.authorize(url, deny)); });
        return true;
    }

    // The redirect the provider sent: to the loopback server (over 127.0.0.1), or as the link.
    void follow(const QUrl& redirect) {
        if (redirect.scheme() == QLatin1String("http")) {
            QUrl local = redirect;
            local.setHost(QStringLiteral("127.0.0.1"));
            QNetworkReply* reply = network.get(QNetworkRequest(local));
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                pageStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                page = reply->readAll();
                reply->deleteLater();
            });
            return;
        }
        QUrl link(QStringLiteral("lockmere://oauth") + redirect.path().mid(QStringLiteral("/oauth").size()));
        link.setQuery(redirect.query(QUrl::FullyEncoded), QUrl::StrictMode);
        links.append(link);
        if (onLink)
            onLink(link);
    }

    QList<QUrl> opened;
    QList<QUrl> links;
    std::function<void(const QUrl&)> onLink;
    bool succeed = true;
    bool followRedirects = true;
    bool deny = false;
    int pageStatus = 0;
    QByteArray page;
    QNetworkAccessManager network;

private:
    standin::DriveStandIn& drives_;
};

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        authority = standin::TestCertificate::makeAuthority(QStringLiteral("drive stand-in root"));
        leaf = standin::TestCertificate::make(QStringLiteral("127.0.0.1"), &authority);
        drives = std::make_unique<standin::DriveStandIn>(leaf, QList<QSslCertificate>{authority.certificate});
        ASSERT_TRUE(drives->start());
        Environment::current().part<DriveConfigReplacement>().config =
            DriveConfig::loopback(drives->port(), {authority.certificate});
        store = std::make_shared<MemoryProtectedStore>();
        Environment::current().protectedStore = store;
        browser = std::make_shared<FakeBrowser>(*drives);
        Environment::current().urlLauncher = browser;
    }

    void TearDown() override { drainEvents(); }

    // Tokens of a completed login in protected storage under the drive's keys.
    void storeLogin(Drive drive) {
        const auto [access, refresh] = drives->issueTokens(drive);
        const QString prefix = drive == Drive::dropbox  ? QStringLiteral("dropbox")
                               : drive == Drive::gdrive ? QStringLiteral("gdrive")
                                                        : QStringLiteral("onedrive");
        store->values[prefix + QStringLiteral("_access_token")] = access;
        store->values[prefix + QStringLiteral("_refresh_token")] = refresh;
    }

    std::shared_ptr<DriveClient> makeClient(Drive drive) {
        const DriveConfig& config = DriveConfig::current();
        switch (drive) {
            case Drive::dropbox:
                return std::make_shared<DropboxSyncClient>(config.dropboxAppKey, store.get());
            case Drive::gdrive:
                return std::make_shared<GDriveSyncClient>(config.gdriveClientId, store.get());
            case Drive::onedrive:
                break;
        }
        return std::make_shared<OneDriveSyncClient>(config.onedriveClientId, QStringLiteral("http://localhost"),
                                                    store.get());
    }

    std::shared_ptr<DriveClient> connected(Drive drive) {
        storeLogin(drive);
        std::shared_ptr<DriveClient> client = makeClient(drive);
        runTask(client->connect());
        return client;
    }

    standin::TestCertificate authority;
    standin::TestCertificate leaf;
    std::unique_ptr<standin::DriveStandIn> drives;
    std::shared_ptr<MemoryProtectedStore> store;
    std::shared_ptr<FakeBrowser> browser;
};

// A vault file's text with the given sync block (the drives never decrypt).
inline QString vaultText(qint64 lastModified, const QString& checksum) {
    VaultFile file;
    file.kdf = KdfParams::defaults();
    file.kdf->salt = QStringLiteral("c2FsdA==");
    file.encryption.iv = QStringLiteral("bm9uY2U=");
    file.encryption.tag = QStringLiteral("dGFn");
    file.data = "ZGF0YQ==";
    file.sync.lastModified = lastModified;
    file.sync.deviceId = QStringLiteral("dev-1");
    file.sync.checksum = checksum;
    return file.serialize();
}

}  // namespace lockmere::test
