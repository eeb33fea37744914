// End to end through the stand-in backend: two devices with two accounts share a vault; company
// vaults are registered, written, kept unlocked and uploaded.

#include "app/core/crypto/InvitationCode.h"
#include "app/sharing/FirmVaults.h"
#include "app/sharing/SharingTexts.h"
#include "tests/shell/sharing/SharingDevices.h"
#include "tests/support/Failures.h"

using namespace lockmere;
using namespace lockmere::test;

TEST_F(SharingRoundTrip, OwnerInvitesMemberAcceptsEntriesTravelAndRemovalRevokes) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    Device& ben = addDevice(QStringLiteral("ben@example.org"), QStringLiteral("ben-pw"));
    use(anna);
    addEntry(anna, QStringLiteral("Router"));
    EXPECT_EQ(runTask(anna.sharing->convertToShared()).text, "Tresor wird jetzt geteilt!");
    const InviteOutcome invited = runTask(anna.sharing->sendInvitation({"ben@example.org", ""}));
    ASSERT_TRUE(invited.code.has_value()) << invited.failure->text.toStdString();
    // The backend holds the hash, never the code.
    for (const standin::Request& request : server->requests())
        EXPECT_FALSE(QString::fromUtf8(request.body).contains(normalizeInvitationCode(*invited.code)));

    use(ben);
    runTask(ben.sharing->loadData());
    ASSERT_EQ(ben.sharing->incomingInvitations().size(), 1);
    const auto invitation = ben.sharing->incomingInvitations().first();
    EXPECT_EQ(jsonText(invitation, "ownerEmail"), "anna@example.org");
    EXPECT_EQ(runTask(ben.sharing->acceptInvitation(invitation, *invited.code, QStringLiteral("ben-pw"))).text,
              "Tresor \"Standard (anna@example.org)\" hinzugefuegt!");
    EXPECT_TRUE(ben.sharing->incomingInvitations().isEmpty());
    const VaultRecord shared = ben.vault->records().last();
    // Anna's "Standard" beside Ben's own "Standard" is told apart by its owner.
    EXPECT_EQ(shared.name, "Standard (anna@example.org)");
    EXPECT_EQ(shared.userId, ben.sync->cloudClient().userId());

    // Ben's slot opens with Ben's master password and gives Anna's entries.
    runTask(ben.vault->switchVault(shared));
    runTask(ben.vault->unlockWithPassword(QStringLiteral("ben-pw")));
    ASSERT_EQ(ben.vault->currentRecord()->id, shared.id);
    EXPECT_EQ(titlesOf(*ben.vault->data()), QStringList{"Router"});

    // Entries travel both ways through the shared copy.
    expectEntriesTravelBothWays(anna, ben);
    // Anna's next save keeps Ben's slot.
    addEntry(anna, QStringLiteral("Fax"));
    syncNow(anna);
    syncNow(ben);
    EXPECT_EQ(ben.vault->state(), VaultState::unlocked);
    EXPECT_EQ(titlesOf(*ben.vault->data()), QStringList({"Router", "Drucker", "Kamera", "Fax"}));

    // Anna sees Ben as a member and removes him: his next sync drops the vault.
    use(anna);
    runTask(anna.sharing->loadData());
    ASSERT_EQ(anna.sharing->members().size(), 2);
    const auto found = std::find_if(anna.sharing->members().begin(), anna.sharing->members().end(),
                                    [](const auto& m) { return jsonText(m, "role") == "editor"; });
    ASSERT_NE(found, anna.sharing->members().end());
    const auto member = *found;
    EXPECT_EQ(jsonText(member, "email"), "ben@example.org");
    EXPECT_EQ(runTask(anna.sharing->removeMember(member)).text, "ben@example.org entfernt.");
    syncNow(ben);
    EXPECT_EQ(ben.vault->currentRecord()->id, "default");
    for (const VaultRecord& record : ben.vault->records())
        EXPECT_NE(record.id, shared.id);
    EXPECT_FALSE(QFile::exists(vaultFilePath(shared.id)));
}

TEST_F(SharingRoundTrip, CompanyVaultsAreRegisteredWrittenAndUploaded) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    use(anna);
    FirmVaults firmVaults(*anna.cloud);
    const VaultRecord created = runTask(firmVaults.createFirmVault(*anna.vault, QStringLiteral("Firma")));
    EXPECT_TRUE(created.isFirmVault);
    EXPECT_TRUE(created.isShared);
    EXPECT_EQ(created.role, "editor");
    EXPECT_FALSE(created.userId.has_value());
    ASSERT_TRUE(created.sharedVaultId.has_value());
    EXPECT_EQ(anna.vault->currentRecord()->id, "default");
    EXPECT_TRUE(anna.vault->isVaultUnlocked(created.id));

    // Registered, and its first upload is the file written here: one owner slot for the account
    // that opens with the master password.
    const auto& stored = backend->state().sharedVaults.value(*created.sharedVaultId);
    EXPECT_TRUE(stored.isFirmVault);
    ASSERT_TRUE(stored.data.has_value());
    const VaultFile file = VaultFile::parse(*stored.data);
    EXPECT_EQ(file, *readVaultFile(vaultFilePath(created.id)));
    const QString userId = *anna.sync->cloudClient().userId();
    ASSERT_EQ(file.members->userIds(), QStringList{userId});
    const VaultMember& slot = *file.members->find(userId);
    const SecureBytes vaultKey =
        unwrapKey(slot.wrappedVaultKey, slot.wrappingIv, slot.wrappingTag, deriveKeyNow("anna-pw", slot.kdf));
    EXPECT_TRUE(VaultData::decode(decryptString(file.data, file.encryption.iv, file.encryption.tag, vaultKey))
                    .entries.isEmpty());

    // An entry in it reaches the backend with the next background run.
    runTask(anna.vault->switchVault(created));
    addEntry(anna, QStringLiteral("Lieferant"));
    syncNow(anna);
    const VaultFile uploaded = VaultFile::parse(*backend->state().sharedVaults.value(*created.sharedVaultId).data);
    EXPECT_EQ(uploaded.sync, anna.vault->file()->sync);
}

TEST_F(SharingRoundTrip, CompanyVaultsNeedASignedInAccountAndRoom) {
    Device& anna = addDevice(QStringLiteral("anna@example.org"), QStringLiteral("anna-pw"));
    use(anna);
    FirmVaults firmVaults(*anna.cloud);
    const int registryBefore = anna.vault->records().size();

    // Signed out: refused before any request.
    runTask(anna.sync->cloudClient().disconnect());
    const int requestsBefore = server->requests().size();
    EXPECT_EQ(failureOf(firmVaults.createFirmVault(*anna.vault, QStringLiteral("Firma"))),
              "Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung.");
    EXPECT_EQ(server->requests().size(), requestsBefore);
    EXPECT_EQ(runTask(VaultRegistry::load()).size(), registryBefore);
    EXPECT_TRUE(backend->state().sharedVaults.isEmpty());

    // A name the registry would refuse, or a full registry, is refused before registering.
    runTask(anna.sync->loginCloudAccount(QStringLiteral("anna@example.org"), QStringLiteral("konto-pw")));
    EXPECT_EQ(failureOf(firmVaults.createFirmVault(*anna.vault, QString(51, QLatin1Char('x')))),
              "Tresor-Name muss 1-50 Zeichen lang sein.");
    QList<VaultRecord> records = runTask(VaultRegistry::load());
    for (int i = records.size(); i < VaultRegistry::kMaxVaults; ++i)
        records.append(makeRecord(QStringLiteral("v%1").arg(i)));
    runTask(VaultRegistry::save(records));
    EXPECT_EQ(failureOf(firmVaults.createFirmVault(*anna.vault, QStringLiteral("Firma"))),
              "Maximal 10 Tresore erlaubt.");
    EXPECT_TRUE(backend->state().sharedVaults.isEmpty());
}
