// The three drive backends against the drive stand-in: the same contract as the own cloud
// (compare, upload, download, registry, listing), the 401 rule with one shared refresh, and
// what each drive's requests look like.

#include "app/core/errors/Exceptions.h"
#include "app/core/model/SyncMeta.h"
#include "app/sync/SyncByComparison.h"
#include "tests/sync/DriveTestSupport.h"

#include <QUrlQuery>

using namespace lockmere;
using namespace lockmere::test;

namespace {

SyncMeta metaOf(qint64 lastModified, const QString& checksum) {
    SyncMeta meta;
    meta.lastModified = lastModified;
    meta.checksum = checksum;
    meta.deviceId = QStringLiteral("dev-1");
    return meta;
}

SyncTarget target(const QString& id) { return SyncTarget{id, QStringLiteral("Tresor")}; }

const char* nameOf(Drive drive) {
    return drive == Drive::dropbox ? "dropbox" : drive == Drive::gdrive ? "gdrive" : "onedrive";
}

}  // namespace

class DriveContract : public DriveFixture, public ::testing::WithParamInterface<Drive> {};

// One vault through one drive: absent -> upload, same copy -> nothing, newer remote ->
// download, newer local -> upload; the registry and the listing beside it.
TEST_P(DriveContract, VaultFilesAndRegistryTravel) {
    const Drive drive = GetParam();
    std::shared_ptr<DriveClient> client = connected(drive);
    ASSERT_TRUE(client->isConnected());

    const QString first = vaultText(1000, QStringLiteral("c1"));
    SyncResult result = runTask(client->sync(target("default"), first, metaOf(1000, "c1")));
    EXPECT_EQ(result.action(), SyncAction::pushedLocal);
    result = runTask(client->sync(target("default"), first, metaOf(1000, "c1")));
    EXPECT_EQ(result.action(), SyncAction::noChange);

    // Another device wrote a newer copy.
    const QString newer = vaultText(2000, QStringLiteral("c2"));
    std::shared_ptr<DriveClient> other = makeClient(drive);
    runTask(other->connect());
    runTask(other->uploadVault(target("default"), newer));
    result = runTask(client->sync(target("default"), first, metaOf(1000, "c1")));
    EXPECT_EQ(result.action(), SyncAction::pulledRemote);
    EXPECT_EQ(result.data(), newer);

    const QString local = vaultText(3000, QStringLiteral("c3"));
    result = runTask(client->sync(target("default"), local, metaOf(3000, "c3")));
    EXPECT_EQ(result.action(), SyncAction::conflictResolved);
    EXPECT_EQ(runTask(other->downloadVault(target("default"))), local);

    runTask(client->uploadVault(target("work-1"), vaultText(10, "w")));
    runTask(client->uploadRegistry(QStringLiteral(R"({"vaults":[]})")));
    runTask(client->uploadRegistry(QStringLiteral(R"({"vaults":[1]})")));
    EXPECT_EQ(runTask(other->downloadRegistry()), QStringLiteral(R"({"vaults":[1]})"));
    // Only vault files: the registry (and any folder) is left out.
    QStringList listed = runTask(other->listVaults());
    listed.sort();
    EXPECT_EQ(listed, QStringList({"default", "work-1"}));
    EXPECT_EQ(runTask(other->downloadVault(target("missing"))), std::nullopt);
}

// Two calls that meet an expired token at once cause one refresh; both go on with the new
// token, and the rotated refresh token is what protected storage keeps.
TEST_P(DriveContract, ConcurrentExpiredTokensShareOneRefresh) {
    const Drive drive = GetParam();
    std::shared_ptr<DriveClient> client = connected(drive);
    runTask(client->uploadVault(target("default"), vaultText(1, "a")));
    runTask(client->uploadVault(target("work-1"), vaultText(1, "b")));
    const QString oldRefresh = *client->refreshToken();
    drives->expireAccessTokens();
    const int before = drives->tokenRequests("refresh_token");

    std::optional<QString> a;
    std::optional<QString> b;
    auto both = [&]() -> QCoro::Task<void> {
        auto first = client->downloadVault(target("default"));
        auto second = client->downloadVault(target("work-1"));
        a = co_await std::move(first);
        b = co_await std::move(second);
    };
    runTask(both());
    EXPECT_EQ(a, vaultText(1, "a"));
    EXPECT_EQ(b, vaultText(1, "b"));
    EXPECT_EQ(drives->tokenRequests("refresh_token") - before, 1);
    EXPECT_NE(*client->refreshToken(), oldRefresh);
    const QString prefix = QString::fromLatin1(nameOf(drive));
    EXPECT_EQ(store->values.value(prefix + "_refresh_token"), *client->refreshToken());
    EXPECT_EQ(store->values.value(prefix + "_access_token"), *client->accessToken());
}

// A stored refresh token without an access token still connects: the check's 401 triggers the
// refresh that supplies one.
TEST_P(DriveContract, RefreshTokenAloneConnects) {
    const Drive drive = GetParam();
    storeLogin(drive);
    store->values.remove(QString::fromLatin1(nameOf(drive)) + "_access_token");
    std::shared_ptr<DriveClient> client = makeClient(drive);
    runTask(client->connect());
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(store->values.contains(QString::fromLatin1(nameOf(drive)) + "_access_token"));
}

// Refresh replies: a 200 without `access_token` is a failed refresh (the client is no longer
// connected); one without `refresh_token` keeps the old refresh token.
TEST_P(DriveContract, RefreshReplyWithoutTokens) {
    const Drive drive = GetParam();
    const QByteArray tokenPath = drive == Drive::dropbox  ? "/oauth2/token"
                                 : drive == Drive::gdrive ? "/token"
                                                          : "/common/oauth2/v2.0/token";
    std::shared_ptr<DriveClient> client = connected(drive);
    runTask(client->uploadVault(target("default"), vaultText(1, "a")));
    const QString refresh = *client->refreshToken();

    drives->rotateRefreshTokens = false;
    drives->expireAccessTokens();
    EXPECT_TRUE(runTask(client->downloadVault(target("default"))).has_value());
    EXPECT_EQ(*client->refreshToken(), refresh);
    EXPECT_EQ(store->values.value(QString::fromLatin1(nameOf(drive)) + "_refresh_token"), refresh);

    drives->server().on("POST", tokenPath, [](const standin::Request&) {
        return standin::Response::json(200, {{"token_type", "bearer"}});
    });
    drives->expireAccessTokens();
    EXPECT_THROW(runTask(client->downloadVault(target("default"))), LockmereException);
    EXPECT_FALSE(client->isConnected());
}

// Operations need a session; the text names the drive.
TEST_P(DriveContract, NotConnectedFailsWithTheDrivesText) {
    std::shared_ptr<DriveClient> client = makeClient(GetParam());
    try {
        runTask(client->listVaults());
        FAIL() << "no exception";
    } catch (const LockmereException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nicht mit "))) << e.message().toStdString();
    }
    // No stored tokens: connect fails with "... Bitte zuerst autorisieren."
    EXPECT_THROW(runTask(client->connect()), LockmereException);
    EXPECT_EQ(drives->server().requests().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveContract, ::testing::Values(Drive::dropbox, Drive::gdrive, Drive::onedrive),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

using DropboxBackend = DriveFixture;

TEST_F(DropboxBackend, RequestsCarryThePathsAndArguments) {
    std::shared_ptr<DriveClient> client = connected(Drive::dropbox);
    // get_metadata 409 not_found: no remote copy, so the run uploads.
    const SyncResult result = runTask(client->sync(target("default"), vaultText(5, "x"), metaOf(5, "x")));
    EXPECT_EQ(result.action(), SyncAction::pushedLocal);
    const standin::Request upload = [&] {
        for (const auto& r : drives->server().requests())
            if (r.path == "/2/files/upload")
                return r;
        return standin::Request{};
    }();
    EXPECT_EQ(
        upload.header("Dropbox-API-Arg"),
        QByteArray(R"({"path":"/Apps/Lockmere/default.lockmere","mode":"overwrite","autorename":false,"mute":true})"));
    EXPECT_EQ(upload.header("Authorization"), "Bearer " + client->accessToken()->toUtf8());

    // Any other 409 is an error with Dropbox's summary.
    drives->server().on("POST", "/2/files/get_metadata", [](const standin::Request&) {
        return standin::Response::json(409, {{"error_summary", "path/restricted_content/"}});
    });
    try {
        runTask(client->fetchRemoteMeta(target("default")));
        FAIL() << "no exception";
    } catch (const DropboxSyncException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dropbox-Fehler: path/restricted_content/"));
    }
}

TEST_F(DropboxBackend, DisconnectRevokesAndForgets) {
    std::shared_ptr<DriveClient> client = connected(Drive::dropbox);
    const QString token = *client->accessToken();
    runTask(client->disconnect());
    EXPECT_TRUE(drives->revokedTokens.contains(token));
    EXPECT_FALSE(client->isConnected());
    EXPECT_FALSE(store->values.contains("dropbox_access_token"));
    EXPECT_FALSE(store->values.contains("dropbox_refresh_token"));
}

using GDriveBackend = DriveFixture;

// The first sync searches, creates the file with a multipart request and caches its id; the
// second sends no search.
TEST_F(GDriveBackend, FirstSyncCreatesAndCachesTheId) {
    std::shared_ptr<DriveClient> client = connected(Drive::gdrive);
    auto* gdrive = static_cast<GDriveSyncClient*>(client.get());
    EXPECT_EQ(runTask(client->sync(target("default"), vaultText(5, "x"), metaOf(5, "x"))).action(),
              SyncAction::pushedLocal);
    ASSERT_EQ(drives->files(Drive::gdrive).size(), 1);
    EXPECT_EQ(gdrive->cachedFileId("default"), drives->files(Drive::gdrive).first().id);
    EXPECT_EQ(drives->files(Drive::gdrive).first().content, vaultText(5, "x").toUtf8());
    const int searches = drives->count("GET", "/drive/v3/files") - drives->count("GET", "/drive/v3/files/");
    EXPECT_EQ(searches, 1);

    EXPECT_EQ(runTask(client->sync(target("default"), vaultText(6, "y"), metaOf(6, "y"))).action(),
              SyncAction::conflictResolved);
    EXPECT_EQ(drives->count("GET", "/drive/v3/files") - drives->count("GET", "/drive/v3/files/"), searches);
    EXPECT_EQ(drives->files(Drive::gdrive).size(), 1);
    EXPECT_EQ(drives->count("PATCH", "/upload/drive/v3/files/"), 1);
}

// Only a 200 search reply with no files means "absent": a failed search creates nothing
// (otherwise the upload would make a second file of the same name).
TEST_F(GDriveBackend, AFailedSearchCreatesNothing) {
    std::shared_ptr<DriveClient> client = connected(Drive::gdrive);
    drives->server().on("GET", "/drive/v3/files", [](const standin::Request&) {
        return standin::Response::json(500, {{"error", "backend"}});
    });
    EXPECT_THROW(runTask(client->sync(target("default"), vaultText(5, "x"), metaOf(5, "x"))), GDriveSyncException);
    EXPECT_THROW(runTask(client->uploadRegistry(QStringLiteral("{}"))), GDriveSyncException);
    EXPECT_EQ(drives->count("POST", "/upload/drive/v3/files"), 0);
}

// Quotes and backslashes of the vault id are escaped in the search; the query is
// percent-encoded as a URI component.
TEST_F(GDriveBackend, SearchTextsAreEscapedAndEncoded) {
    EXPECT_EQ(GDriveSyncClient::vaultSearch(QStringLiteral("a'b\\c")),
              QStringLiteral(R"(name = 'a\'b\\c.lockmere' and 'appDataFolder' in parents and trashed = false)"));
    EXPECT_EQ(GDriveSyncClient::searchPath(GDriveSyncClient::registrySearch()),
              QStringLiteral("/files?spaces=appDataFolder&q=name%20%3D%20'vaults.json'%20and%20'appDataFolder'%20in%"
                             "20parents%20and%20trashed%20%3D%20false&fields=files(id,name)"));
}

// A file deleted in Drive meanwhile: the download's 404 drops the cached id and the next
// upload creates the file anew.
TEST_F(GDriveBackend, DeletedFileIsCreatedAnew) {
    std::shared_ptr<DriveClient> client = connected(Drive::gdrive);
    runTask(client->sync(target("default"), vaultText(5, "x"), metaOf(5, "x")));
    drives->removeFile(Drive::gdrive, QStringLiteral("default.lockmere"));
    EXPECT_EQ(runTask(client->sync(target("default"), vaultText(6, "y"), metaOf(6, "y"))).action(),
              SyncAction::pushedLocal);
    ASSERT_EQ(drives->files(Drive::gdrive).size(), 1);
    EXPECT_EQ(drives->files(Drive::gdrive).first().content, vaultText(6, "y").toUtf8());
}

// The revoke carries the token in the form body, never in the URL.
TEST_F(GDriveBackend, DisconnectRevokesWithTheTokenInTheBody) {
    std::shared_ptr<DriveClient> client = connected(Drive::gdrive);
    const QString token = *client->accessToken();
    runTask(client->disconnect());
    EXPECT_TRUE(drives->revokedTokens.contains(token));
    for (const auto& r : drives->server().requests())
        EXPECT_FALSE(r.path.contains(token.toUtf8())) << r.path.constData();
    EXPECT_FALSE(store->values.contains("gdrive_access_token"));
}

using OneDriveBackend = DriveFixture;

TEST_F(OneDriveBackend, PathsBelowTheAppFolder) {
    EXPECT_EQ(OneDriveSyncClient::vaultItemPath(QStringLiteral("default")) + QStringLiteral(":/content"),
              QStringLiteral("/me/drive/special/approot:/Apps/Lockmere/default.lockmere:/content"));
    std::shared_ptr<DriveClient> client = connected(Drive::onedrive);
    runTask(client->uploadVault(target("default"), vaultText(1, "a")));
    EXPECT_EQ(drives->count("PUT", "/v1.0/me/drive/special/approot:/Apps/Lockmere/default.lockmere:/content"), 1);
    // Disconnect sends nothing to Microsoft.
    const qsizetype before = drives->server().requests().size();
    runTask(client->disconnect());
    EXPECT_EQ(drives->server().requests().size(), before);
    EXPECT_FALSE(store->values.contains("onedrive_refresh_token"));
}

// A failing check at connect: statuses fail with the drive's text, a dead host with the
// "not reachable" text; the client stays unconnected.
TEST_F(OneDriveBackend, ConnectCheckFailures) {
    storeLogin(Drive::onedrive);
    drives->server().on("GET", "/v1.0/me/drive",
                        [](const standin::Request&) { return standin::Response::json(503, {}); });
    std::shared_ptr<DriveClient> client = makeClient(Drive::onedrive);
    try {
        runTask(client->connect());
        FAIL() << "no exception";
    } catch (const OneDriveSyncException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("OneDrive-Verbindung fehlgeschlagen (Status: 503)."));
    }
    EXPECT_FALSE(client->isConnected());

    drives->server().close();
    try {
        runTask(client->connect());
        FAIL() << "no exception";
    } catch (const OneDriveSyncException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Microsoft-Server nicht erreichbar. Bitte Internetverbindung prüfen."));
    }
}
