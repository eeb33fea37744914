// Company-vault reconciliation and the restore of a new machine, against the stand-in backend.

#include "app/core/storage/FileOps.h"
#include "app/platform/Environment.h"
#include "app/sync/SyncService.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/StandInCloudConfig.h"
#include "tests/sync/CloudTestSupport.h"
#include "tests/sync/FakeSyncBackend.h"
#include "tools/cloud_standin/CloudBackend.h"

using namespace lockmere;
using namespace lockmere::test;
using standin::Request;
using standin::Response;

namespace {

QStringList names(const QList<VaultRecord>& records) {
    QStringList out;
    for (const VaultRecord& record : records)
        out.append(record.name);
    return out;
}

}  // namespace

class FirmVaults : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        backend = std::make_unique<standin::CloudBackend>(*server);
        // The server must be listening before its port is handed to the client configuration
        // below.
        ASSERT_TRUE(server->start());
        useStandInBackend(server->port(), identity.pin());
        sync = std::make_unique<SyncService>();
        sync->setLogSink([this](const QString& line) { logs << line; });
        linkSyncAndVault(*sync, *service);
        runTask(sync->registerCloudAccount("anna@example.org", "pw"));
        // Registration has to come first: the optional user id is dereferenced here, and
        // serverFirmVault() uses it as the member key.
        userId = *sync->cloudClient().userId();
    }
    void TearDown() override {
        // The sync service is linked to the vault service, so it goes before the base class takes
        // its own parts down.
        sync.reset();
        VaultServiceTest::TearDown();
    }

    // A company vault at the server of which the account is a member.
    void serverFirmVault(const QString& key, const QString& name, bool hasKey, bool pending,
                         std::optional<QString> data = std::nullopt) {
        standin::BackendState::SharedVault vault;
        vault.shareKey = key;
        vault.vaultName = name;
        vault.isFirmVault = true;
        vault.ownerUserId = "boss";
        vault.data = data;
        // `hasKey` and `pending` are independent: the tests use a member with a key, one still
        // waiting for it, and one with neither.
        vault.members.insert(userId, standin::BackendState::Member{"anna@example.org", "viewer", hasKey, pending, {}});
        backend->state().sharedVaults.insert(key, vault);
    }

    // The local id and the server's share key are separate values. Reconciliation has to match on
    // `sharedVaultId`, so the record "m" belongs to the server vault "kept".
    VaultRecord firmRecord(const QString& id, const QString& key) {
        VaultRecord record = makeRecord(id, id == "default");
        record.isFirmVault = true;
        record.isShared = true;
        record.sharedVaultId = key;
        return record;
    }

    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    std::unique_ptr<standin::CloudBackend> backend;
    std::unique_ptr<SyncService> sync;
    QString userId;
    QStringList logs;
};

TEST_F(FirmVaults, RegistryFollowsTheServerList) {
    // Local: "default" (personal), "k" (company vault "gone", current), "m" (company vault kept).
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"P"}))},
                   {firmRecord("k", "gone"), personalFile("geheim", dataWithTitles({"K"}))},
                   {firmRecord("m", "kept"), personalFile("geheim", dataWithTitles({"M"}))}});
    // Makes "k" the vault that opens in front, so the test covers the harder case: the vault that
    // disappears is the current one and the service must move to another.
    preferences->values["lockmere_last_active_vault_id"] = "k";
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    // The other vaults are opened in the background; waiting here gives reconciliation a settled
    // state to start from.
    runTask(service->waitForBackgroundUnlock());
    ASSERT_EQ(service->currentRecord()->id, "k");

    serverFirmVault("kept", "Firma M", true, false);
    serverFirmVault("new-with-key", "Firma Neu", true, false, personalFile("x", dataWithTitles({"N"})).serialize());
    serverFirmVault("new-pending", "Firma Wartet", false, true);
    // With neither a key nor a pending membership this vault must not be added; the list of names
    // below has no "Firma Ohne".
    serverFirmVault("no-key", "Firma Ohne", false, false);
    QStringList notices;
    QObject::connect(sync.get(), &SyncService::notice,
                     [&notices](const QString&, const QString& message) { notices << message; });
    runTask(sync->reconcileFirmVaults());

    // The vault the server no longer lists is set aside, not deleted: another vault is current,
    // its file lies in the owner-only folder of removed vaults and its row is kept as removed.
    EXPECT_NE(service->currentRecord()->id, "k");
    EXPECT_FALSE(QFile::exists(vaultFilePath("k")));
    const QString aside = VaultRegistry::removedVaultsFolder() + "/k.lockmere";
    ASSERT_TRUE(QFile::exists(aside));
    // Decrypting the set-aside file with the old password shows that its contents survived the
    // move, not just its name.
    EXPECT_EQ(titlesOf(decryptWithPassword(*readVaultFile(aside), "geheim")), QStringList({"K"}));
    // In Qt's permission flags the two low hex digits are group and others. An owner-only folder
    // such as 0x7700 gives 0 under this mask; a group-readable one, 0x7740, gives 0x40 and fails.
    EXPECT_EQ(QFileInfo(VaultRegistry::removedVaultsFolder()).permissions() & 0x0077, 0);
    // Reads the raw registry file, because the service's own record list leaves the removed row
    // out, as the comparison of names below shows.
    const Json rows = json::parse(QString::fromUtf8(readFileBytes(registryFilePath(vaultBaseDirectory()))));
    const auto kept =
        std::find_if(rows["vaults"].begin(), rows["vaults"].end(), [](const Json& row) { return row["id"] == "k"; });
    ASSERT_NE(kept, rows["vaults"].end());
    EXPECT_EQ(kept->value("removed", false), true);
    EXPECT_EQ(
        std::count_if(logs.begin(), logs.end(), [](const QString& l) { return l.contains("wird beiseitegelegt"); }), 1);
    // The user is told once, and a later reconciliation leaves the set-aside vault alone.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains("„Tresor k“")) << notices.first().toStdString();
    // The second run gets the same server list, still without "gone". It must find nothing new to
    // set aside, so the notice count stays at 1.
    runTask(sync->reconcileFirmVaults());
    EXPECT_EQ(notices.size(), 1);
    EXPECT_TRUE(QFile::exists(aside));
    const QList<VaultRecord> records = service->records();
    QStringList listed = names(records);
    // The first two rows are the surviving local vaults, whose order is part of the check; only
    // what follows them is sorted.
    std::sort(listed.begin() + 2, listed.end());  // additions come in the server's order
    EXPECT_EQ(listed, QStringList({"Tresor default", "Tresor m", "Firma Neu", "Firma Wartet"}));
    auto byKey = [&](const QString& key) {
        // Dereferences the search result without a check, so it may be asked only for keys that
        // are in the list.
        return *std::find_if(records.begin(), records.end(),
                             [&](const VaultRecord& r) { return r.sharedVaultId == key; });
    };
    EXPECT_EQ(byKey("kept").userId, userId);
    const VaultRecord added = byKey("new-with-key");
    EXPECT_TRUE(added.isFirmVault && added.isShared);
    EXPECT_EQ(added.role, "viewer");
    EXPECT_EQ(added.userId, userId);
    // The vault with a key had data on the server, so its file is fetched at once; the pending one
    // gets a registry row but no file yet.
    EXPECT_TRUE(QFile::exists(vaultFilePath(added.id)));
    EXPECT_FALSE(QFile::exists(vaultFilePath(byKey("new-pending").id)));
}

TEST_F(FirmVaults, AReplyWithoutTheListDeletesNothing) {
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"P"}))},
                   {firmRecord("k", "k1"), personalFile("geheim", dataWithTitles({"K"}))}});
    runTask(service->initialize());
    // Two shapes of a missing list: an object without the key, and the key with null. Reading
    // either as an empty list would set the company vault "k" aside.
    for (const nlohmann::ordered_json& reply :
         {nlohmann::ordered_json::object(), nlohmann::ordered_json{{"sharedVaults", nullptr}}}) {
        // The status is 200 on purpose: the request itself succeeds, so only the check of the body
        // can protect the local vaults.
        server->on("GET", "/api/shared-vaults", [reply](const Request&) { return Response::json(200, reply); });
        runTask(sync->reconcileFirmVaults());
        EXPECT_EQ(runTask(VaultRegistry::load()).size(), 2);
    }
}

TEST_F(FirmVaults, TheEleventhVaultIsRefusedAndTheLoopGoesOn) {
    std::vector<std::pair<VaultRecord, VaultFile>> vaults;
    vaults.push_back({makeRecord("default", true), personalFile("geheim", dataWithTitles({"P"}))});
    // Ids 1 to 8 together with "default" make nine vaults, which leaves room for exactly one more
    // under the limit of ten.
    for (int i = 1; i < 9; ++i)
        vaults.push_back({makeRecord(QString::number(i)), personalFile("geheim", dataWithTitles({"X"}))});
    installVaults(vaults);
    runTask(service->initialize());
    // The three vaults are pending and have no data, so adding one needs a registry row and no
    // download.
    serverFirmVault("a", "Firma A", false, true);
    serverFirmVault("b", "Firma B", false, true);
    serverFirmVault("c", "Firma C", false, true);
    runTask(sync->reconcileFirmVaults());
    // Nine local vaults: "Firma A" is the tenth, B is refused and C is still tried (and refused).
    const QList<VaultRecord> records = runTask(VaultRegistry::load());
    EXPECT_EQ(records.size(), 10);
    EXPECT_EQ(records.last().name, "Firma A");
    // One refusal each for B and C. A loop that stopped at the first refusal would log the message
    // once.
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const QString& l) { return l.contains("Maximal 10 Tresore erlaubt."); }),
              2);
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const QString& l) { return l.contains("Firma C"); }));
}

// Tests restoring through the in-memory backend instead of HTTP. The backend is shared, so a test
// can still fill its maps and read its call log after the service has taken it.
class Restore : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        backend = std::make_shared<FakeSyncBackend>();
        sync = std::make_unique<SyncService>();
        sync->setLogSink([this](const QString& line) { logs << line; });
        sync->useBackend(SyncProvider::tandrel, backend);
    }
    std::shared_ptr<FakeSyncBackend> backend;
    std::unique_ptr<SyncService> sync;
    QStringList logs;
};

TEST_F(Restore, WithoutRegistryTheListNamesTheVaults) {
    // `registry` is left unset, so the download of it yields nothing and the restore has to fall
    // back on listVaults().
    backend->files.insert("default", personalFile("geheim", dataWithTitles({"A"})).serialize());
    backend->files.insert("x", personalFile("geheim", dataWithTitles({"X"})).serialize());
    EXPECT_EQ(runTask(sync->restoreVaultsFromCloud()), 2);
    const QList<VaultRecord> records = runTask(VaultRegistry::load());
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].name, "Standard");
    // The vault with the id "default" is the one that gets the default flag and the name
    // "Standard"; the other gets a numbered name.
    EXPECT_TRUE(records[0].isDefault);
    EXPECT_EQ(records[1].name, "Tresor 2");
    EXPECT_FALSE(records[1].isDefault);
}

TEST_F(Restore, RegistryRowsAreKeptAndHostileIdsSkipped) {
    VaultRecord work = makeRecord("w1");
    work.name = "Arbeit";
    work.ownerEmail = "anna@example.org";
    Json rows = Json::array();
    rows.push_back(work.toJson());
    Json hostile = makeRecord("x").toJson();
    // The id would climb out of the vault folder if it were used in a file path.
    hostile["id"] = "../../evil";
    rows.push_back(hostile);
    backend->registry = QString::fromStdString(Json{{"vaults", rows}}.dump());
    backend->files.insert("w1", personalFile("geheim", dataWithTitles({"W"})).serialize());
    // The hostile id has a registry row and a file to download, so nothing but the check of the id
    // can keep it out.
    backend->files.insert("../../evil", personalFile("geheim", dataWithTitles({"E"})).serialize());
    EXPECT_EQ(runTask(sync->restoreVaultsFromCloud()), 1);
    const QList<VaultRecord> records = runTask(VaultRegistry::load());
    ASSERT_EQ(records.size(), 1);
    work.isDefault = true;  // the only restored row becomes the default
    EXPECT_EQ(records[0], work);
    // The id must be rejected before the request, not only before the file is written.
    EXPECT_FALSE(backend->calls.contains("download:../../evil"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/evil.lockmere"));
}

TEST_F(Restore, NothingThereLeavesTheRegistryAlone) {
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A"}))}});
    // Neither a registry nor a file is on the backend: the result is 0 and the existing local row
    // must not be replaced by an empty list.
    EXPECT_EQ(runTask(sync->restoreVaultsFromCloud()), 0);
    EXPECT_EQ(runTask(VaultRegistry::load()).size(), 1);
    // A listing with only hostile ids restores nothing either.
    backend->files.insert("A/B", "{}");
    // The slash makes the id unfit for a file name. It is turned down before the download, so the
    // text "{}" is not read as a vault.
    EXPECT_EQ(runTask(sync->restoreVaultsFromCloud()), 0);
    EXPECT_FALSE(backend->calls.contains("download:A/B"));
}
