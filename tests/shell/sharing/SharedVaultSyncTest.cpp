// End to end through the stand-in backend: a shared vault syncs on its own path on owner and
// member alike, with the manual sync as with the automatic one; nothing of it stays in the
// member's own storage, and a removed member is told once.

#include "app/sharing/SharingTexts.h"
#include "tests/shell/sharing/SharingDevices.h"

using namespace lockmere;
using namespace lockmere::test;

namespace {

class SharedVaultSync : public SharingRoundTrip {
protected:
    // Anna shares her "default" with Router in it, Ben accepts and opens it. Returns Ben's row.
    VaultRecord shareWithBen(Device& anna, Device& ben) {
        use(anna);
        addEntry(anna, QStringLiteral("Router"));
        EXPECT_EQ(runTask(anna.sharing->convertToShared()).text, "Tresor wird jetzt geteilt!");
        const InviteOutcome invited = runTask(anna.sharing->sendInvitation({"ben@example.org", ""}));
        EXPECT_TRUE(invited.code.has_value());
        use(ben);
        runTask(ben.sharing->loadData());
        EXPECT_EQ(ben.sharing->incomingInvitations().size(), 1);
        const auto invitation = ben.sharing->incomingInvitations().first();
        runTask(ben.sharing->acceptInvitation(invitation, invited.code.value_or(QString()), QStringLiteral("ben-pw")));
        const VaultRecord shared = ben.vault->records().last();
        runTask(ben.vault->switchVault(shared));
        runTask(ben.vault->unlockWithPassword(QStringLiteral("ben-pw")));
        EXPECT_EQ(ben.vault->currentRecord()->id, shared.id);
        return shared;
    }

    QList<VaultSyncReport> manualSync(Device& device) {
        use(device);
        return runTask(device.sync->syncEveryVaultNow());
    }

    static const VaultSyncReport* reportOf(const QList<VaultSyncReport>& reports, const QString& vaultId) {
        for (const VaultSyncReport& report : reports) {
            if (report.vaultId == vaultId)
                return &report;
        }
        return nullptr;
    }

    QString userIdOf(Device& device) { return device.sync->cloudClient().userId().value_or(QString()); }

    // Uploads of `vaultId` into the account storage of anyone.
    int personalUploadsOf(const QString& vaultId) {
        int count = 0;
        for (const standin::Request& request : server->requests()) {
            if (request.method == "PUT" && request.path == "/api/vaults/" + vaultId.toUtf8())
                ++count;
        }
        return count;
    }
};

}  // namespace

TEST_F(SharedVaultSync, ManualSyncOnOwnerAndMemberCarriesEntriesBothWays) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    const VaultRecord shared = shareWithBen(anna, ben);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(shared.sharedVaultId.has_value());
    EXPECT_EQ(titlesOf(*ben.vault->data()), QStringList{"Router"});
    // An earlier version put the member's copy into his own storage.
    backend->state().vaults[userIdOf(ben)].insert(
        shared.id, standin::BackendState::StoredVault{*ben.vault->currentVaultFileJson(), shared.name});
    const int uploadsBefore = personalUploadsOf(shared.id);

    addEntry(ben, QStringLiteral("Kamera"));
    const QList<VaultSyncReport> benFirst = manualSync(ben);
    ASSERT_FALSE(benFirst.isEmpty());
    EXPECT_EQ(benFirst.first().vaultId, shared.id);
    EXPECT_TRUE(benFirst.first().ok()) << benFirst.first().text().toStdString();
    // His own "default" is synced in the same run, on the personal path.
    const VaultSyncReport* benDefault = reportOf(benFirst, QStringLiteral("default"));
    ASSERT_NE(benDefault, nullptr);
    EXPECT_TRUE(benDefault->ok()) << benDefault->text().toStdString();
    EXPECT_FALSE(backend->state().vaults.value(userIdOf(ben)).contains(shared.id));

    const QList<VaultSyncReport> annaFirst = manualSync(anna);
    ASSERT_FALSE(annaFirst.isEmpty());
    EXPECT_EQ(annaFirst.first().vaultId, "default");
    EXPECT_TRUE(annaFirst.first().ok()) << annaFirst.first().text().toStdString();
    EXPECT_EQ(titlesOf(*anna.vault->data()), QStringList({"Router", "Kamera"}));

    addEntry(anna, QStringLiteral("Fax"));
    manualSync(anna);
    manualSync(ben);
    QStringList titles = titlesOf(*ben.vault->data());
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Fax", "Kamera", "Router"}));
    EXPECT_EQ(ben.vault->state(), VaultState::unlocked);
    // Another round changes nothing on either side.
    EXPECT_EQ(manualSync(anna).first().result.action(), SyncAction::noChange);
    EXPECT_EQ(manualSync(ben).first().result.action(), SyncAction::noChange);
    // The shared vault went into no one's own storage.
    EXPECT_EQ(personalUploadsOf(shared.id), uploadsBefore);
    EXPECT_FALSE(backend->state().vaults.value(userIdOf(ben)).contains(shared.id));
}

// The shared vault's copy goes through the same transfer as a personal vault: changes made on
// both sides since the last sync are merged, not decided by the file's time.
TEST_F(SharedVaultSync, ChangesOnBothSidesOfASharedVaultAreMerged) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    const VaultRecord shared = shareWithBen(anna, ben);
    ASSERT_FALSE(HasFatalFailure());
    manualSync(ben);
    manualSync(anna);

    addEntry(anna, QStringLiteral("Fax"));
    EXPECT_TRUE(manualSync(anna).first().ok());
    addEntry(ben, QStringLiteral("Kamera"));
    const QList<VaultSyncReport> benRun = manualSync(ben);
    ASSERT_FALSE(benRun.isEmpty());
    EXPECT_EQ(benRun.first().vaultId, shared.id);
    EXPECT_TRUE(benRun.first().result.isMerge()) << benRun.first().text().toStdString();
    EXPECT_TRUE(benRun.first().ok()) << benRun.first().text().toStdString();
    const VaultSyncReport* benDefault = reportOf(benRun, QStringLiteral("default"));
    ASSERT_NE(benDefault, nullptr);
    EXPECT_TRUE(benDefault->ok()) << benDefault->text().toStdString();

    manualSync(anna);
    const QStringList both({"Fax", "Kamera", "Router"});
    QStringList annaTitles = titlesOf(*anna.vault->data());
    annaTitles.sort();
    EXPECT_EQ(annaTitles, both);
    QStringList benTitles = titlesOf(*ben.vault->data());
    benTitles.sort();
    EXPECT_EQ(benTitles, both);
    EXPECT_EQ(personalUploadsOf(shared.id), 0);
}

TEST_F(SharedVaultSync, TheAutomaticRunTakesTheSamePathInTheBackground) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    const VaultRecord shared = shareWithBen(anna, ben);
    ASSERT_FALSE(HasFatalFailure());
    syncNow(ben);
    // Ben works in his own vault; the shared one stays open in the background.
    use(ben);
    for (const VaultRecord& record : ben.vault->records()) {
        if (record.id == QLatin1String("default"))
            runTask(ben.vault->switchVault(record));
    }
    ASSERT_EQ(ben.vault->currentRecord()->id, "default");
    ASSERT_TRUE(ben.vault->isVaultUnlocked(shared.id));
    addEntry(anna, QStringLiteral("Drucker"));
    syncNow(anna);
    syncNow(ben);
    runTask(ben.vault->switchVault(shared));
    EXPECT_EQ(titlesOf(*ben.vault->data()), QStringList({"Router", "Drucker"}));
    EXPECT_EQ(personalUploadsOf(shared.id), 0);
}

TEST_F(SharedVaultSync, ARemovedMemberIsToldOnceAndHisCloudHoldsNothing) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    const VaultRecord shared = shareWithBen(anna, ben);
    ASSERT_FALSE(HasFatalFailure());
    QStringList told;
    QObject::connect(ben.sync.get(), &SyncService::notice,
                     [&told](const QString&, const QString& message) { told << message; });
    syncNow(ben);
    // A copy an earlier version left in his own storage.
    backend->state().vaults[userIdOf(ben)].insert(
        shared.id, standin::BackendState::StoredVault{*ben.vault->currentVaultFileJson(), shared.name});

    use(anna);
    runTask(anna.sharing->loadData());
    for (const auto& member : anna.sharing->members()) {
        if (jsonText(member, "email") == "ben@example.org") {
            EXPECT_EQ(runTask(anna.sharing->removeMember(member)).text, "ben@example.org entfernt.");
        }
    }
    syncNow(ben);
    EXPECT_EQ(told, QStringList{"Du wurdest aus dem geteilten Tresor „Standard (anna@example.org)“ entfernt. Der "
                                "Tresor wurde von diesem Gerät entfernt."});
    EXPECT_EQ(ben.vault->currentRecord()->id, "default");
    EXPECT_FALSE(QFile::exists(vaultFilePath(shared.id)));
    syncNow(ben);
    EXPECT_EQ(told.size(), 1);

    // His cloud holds no copy, and its registry no longer names the vault.
    ASSERT_TRUE(waitUntil([&] { return !ben.sync->isRunQueued(); }));
    EXPECT_FALSE(backend->state().vaults.value(userIdOf(ben)).contains(shared.id));
    EXPECT_FALSE(backend->state().registries.value(userIdOf(ben)).contains(shared.id));
}
