// Converting a vault into a shared vault, making invitations and accepting them.

#include "app/core/crypto/InvitationCode.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Failures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace lockmere;
using namespace lockmere::test;

namespace {

QByteArray bytesOnDisk(const QString& id) {
    QFile file(vaultFilePath(id));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The payload of `file` decrypted with the vault key the slot gives for `kek`.
VaultData openSlot(const VaultFile& file, const QString& wrapped, const QString& iv, const QString& tag,
                   const SecureBytes& kek) {
    const SecureBytes vaultKey = unwrapKey(wrapped, iv, tag, kek);
    return VaultData::decode(decryptString(file.data, file.encryption.iv, file.encryption.tag, vaultKey));
}

}  // namespace

class VaultServiceSharing : public VaultServiceTest {
protected:
    // The first vault with two entries, unlocked with "geheim".
    void createVault() {
        runTask(service->initialize());
        runTask(service->createFirstVault("geheim"));
        runTask(service->addEntry(VaultEntry::create({.title = "Mail"})));
        runTask(service->addEntry(VaultEntry::create({.title = "Bank"})));
    }

    InvitationAcceptance acceptanceOf(const CreatedInvitation& invitation, const QString& code,
                                      const QString& password) {
        InvitationAcceptance acceptance;
        acceptance.code = code;
        acceptance.ownerEmail = QStringLiteral("owner@example.org");
        acceptance.masterPassword = password;
        acceptance.shareKey = QStringLiteral("share-1");
        acceptance.userId = QStringLiteral("u2");
        acceptance.vaultName = QStringLiteral("Familie");
        acceptance.wrappedVaultKey = invitation.wrappedVaultKey;
        acceptance.wrappingIv = invitation.wrappingIv;
        acceptance.wrappingTag = invitation.wrappingTag;
        return acceptance;
    }
};

TEST_F(VaultServiceSharing, ConversionLeavesOneOwnerSlotThatOpensWithTheMasterPassword) {
    createVault();
    runTask(service->enableRecovery("geheim", std::nullopt));
    QSignalSpy saved(service.get(), &VaultService::saved);

    runTask(service->convertToSharedVault("u1", "anna@example.org"));

    const VaultFile file = fileOnDisk("default");
    EXPECT_EQ(file.version, 2);
    EXPECT_TRUE(file.shared);
    EXPECT_FALSE(file.kdf || file.wrappedVaultKey || file.hasRecoverySlot());
    ASSERT_TRUE(file.members.has_value());
    ASSERT_EQ(file.members->userIds(), QStringList{"u1"});
    const VaultMember& owner = *file.members->find("u1");
    EXPECT_EQ(owner.email, "anna@example.org");
    EXPECT_EQ(owner.role, VaultMemberRole::owner);
    EXPECT_EQ(owner.kdf, *service->kdf());
    const VaultData opened =
        openSlot(file, owner.wrappedVaultKey, owner.wrappingIv, owner.wrappingTag, deriveKeyNow("geheim", owner.kdf));
    EXPECT_EQ(titlesOf(opened), QStringList({"Mail", "Bank"}));
    EXPECT_EQ(file.sync.checksum, sha256Base64(opened.encode()));
    EXPECT_EQ(saved.count(), 1);  // the sync follows

    const VaultRecord converted = record("default");
    EXPECT_TRUE(converted.isShared);
    EXPECT_EQ(converted.role, "owner");
    EXPECT_EQ(converted.userId, "u1");
    EXPECT_EQ(runTask(VaultRegistry::load()), service->records());

    // Final: a second conversion is refused and leaves the file as it is.
    const QByteArray before = bytesOnDisk("default");
    EXPECT_EQ(failureOf(service->convertToSharedVault("u1", "anna@example.org")),
              "Tresor ist bereits ein geteilter Tresor.");
    EXPECT_EQ(bytesOnDisk("default"), before);

    // Saves keep the form, and the next unlock opens through the owner slot.
    runTask(service->addEntry(VaultEntry::create({.title = "Neu"})));
    service->lockAll();
    runTask(service->unlockWithPassword("geheim"));
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"Mail", "Bank", "Neu"}));
    EXPECT_EQ(fileOnDisk("default").members->userIds(), QStringList{"u1"});
}

TEST_F(VaultServiceSharing, AConversionWhoseWriteFailsChangesNothing) {
    createVault();
    const QByteArray before = bytesOnDisk("default");
    const VaultFile held = *service->file();
    // The temporary file cannot be written where a folder stands.
    ASSERT_TRUE(QDir().mkpath(vaultFilePath("default") + QStringLiteral(".tmp")));

    EXPECT_THROW(runTask(service->convertToSharedVault("u1", "")), std::exception);
    EXPECT_EQ(bytesOnDisk("default"), before);
    EXPECT_EQ(*service->file(), held);
    EXPECT_FALSE(record("default").isShared);
    // The old vault key is still the one in use: saving and reopening work as before.
    ASSERT_TRUE(QDir().rmdir(vaultFilePath("default") + QStringLiteral(".tmp")));
    runTask(service->addEntry(VaultEntry::create({.title = "Danach"})));
    EXPECT_EQ(titlesOf(decryptWithPassword(fileOnDisk("default"), "geheim")), QStringList({"Mail", "Bank", "Danach"}));
}

TEST_F(VaultServiceSharing, InvitationsWrapTheVaultKeyUnderTheCode) {
    createVault();
    EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> {
                  service->createInvitation();
                  co_return;
              }()),
              "Nur geteilte Tresore können Einladungen erstellen.");
    runTask(service->convertToSharedVault("u1", ""));

    const CreatedInvitation invitation = service->createInvitation();
    EXPECT_EQ(invitation.code.size(), 19);
    const VaultFile file = fileOnDisk("default");
    for (const QString& typed : {invitation.code, invitation.code.toLower().remove('-')}) {
        const VaultData opened = openSlot(file, invitation.wrappedVaultKey, invitation.wrappingIv,
                                          invitation.wrappingTag, deriveInvitationKey(typed));
        EXPECT_EQ(titlesOf(opened), QStringList({"Mail", "Bank"}));
    }
    EXPECT_NE(service->createInvitation().code, invitation.code);
}

TEST_F(VaultServiceSharing, AcceptingChecksCodeAndPasswordBeforeAnythingIsStored) {
    createVault();
    runTask(service->convertToSharedVault("u1", ""));
    const CreatedInvitation invitation = service->createInvitation();
    const QList<VaultRecord> before = runTask(VaultRegistry::load());

    // A wrong code fails while unwrapping.
    EXPECT_EQ(failureOf(service->addSharedVaultFromInvitation(
                  acceptanceOf(invitation, QStringLiteral("ABCD-EFGH-JKLM-NP23"), "geheim"))),
              "Key-Unwrapping fehlgeschlagen: Ungültiger Schlüssel oder Code.");
    // A mistyped password would wrap a slot that never opens.
    EXPECT_EQ(failureOf(service->addSharedVaultFromInvitation(acceptanceOf(invitation, invitation.code, "geheimm"))),
              "Master-Passwort ist falsch.");
    EXPECT_EQ(runTask(VaultRegistry::load()), before);
    EXPECT_FALSE(service->pendingMemberSlot().has_value());

    // The code as typed by hand: lower case, no dashes.
    const VaultRecord added = runTask(service->addSharedVaultFromInvitation(
        acceptanceOf(invitation, invitation.code.toLower().remove('-'), "geheim")));
    EXPECT_EQ(added.name, "Familie");
    EXPECT_TRUE(added.isShared);
    EXPECT_FALSE(added.isFirmVault);
    EXPECT_EQ(added.sharedVaultId, "share-1");
    EXPECT_EQ(added.ownerEmail, "owner@example.org");
    EXPECT_EQ(added.role, "editor");
    EXPECT_EQ(added.userId, "u2");
    EXPECT_EQ(record(added.id).sharedVaultId, "share-1");
    EXPECT_FALSE(QFile::exists(vaultFilePath(added.id)));  // no file: it comes from the backend

    // The pending slot opens with the master password under its own parameters.
    ASSERT_TRUE(service->pendingMemberSlot().has_value());
    const PendingMemberSlot slot = *service->pendingMemberSlot();
    EXPECT_NE(slot.kdf.salt, service->kdf()->salt);
    const VaultData opened = openSlot(fileOnDisk("default"), slot.wrappedVaultKey, slot.wrappingIv, slot.wrappingTag,
                                      deriveKeyNow("geheim", slot.kdf));
    EXPECT_EQ(titlesOf(opened), QStringList({"Mail", "Bank"}));
}

TEST_F(VaultServiceSharing, AcceptingIntoAFullRegistryFailsAfterUnwrapping) {
    createVault();
    runTask(service->convertToSharedVault("u1", ""));
    const CreatedInvitation invitation = service->createInvitation();
    QList<VaultRecord> records = runTask(VaultRegistry::load());
    for (int i = records.size(); i < VaultRegistry::kMaxVaults; ++i)
        records.append(makeRecord(QStringLiteral("v%1").arg(i)));
    runTask(VaultRegistry::save(records));

    EXPECT_EQ(failureOf(service->addSharedVaultFromInvitation(acceptanceOf(invitation, invitation.code, "geheim"))),
              "Maximal 10 Tresore erlaubt.");
    EXPECT_EQ(runTask(VaultRegistry::load()).size(), VaultRegistry::kMaxVaults);
}

TEST_F(VaultServiceSharing, ADownloadWithoutThisMembersSlotKeepsIt) {
    // The owner saved before this member's slot reached the server: the download lacks it.
    const VaultFile shared = sharedFile(
        {{QStringLiteral("owner"), QStringLiteral("anders")}, {QStringLiteral("u2"), QStringLiteral("geheim")}},
        dataWithTitles({"Mail"}));
    installAndUnlock({{makeRecord("default", true, QStringLiteral("u2")), shared}});
    ASSERT_EQ(service->state(), VaultState::unlocked);
    VaultFile remote = *service->file();
    remote.members->remove("u2");
    remote.sync.lastModified += 1000;

    service->applyRemoteToCurrent(remote.serialize());

    EXPECT_EQ(service->state(), VaultState::unlocked);
    EXPECT_EQ(fileOnDisk("default").members->userIds(), QStringList({"owner", "u2"}));
    service->lockAll();
    runTask(service->unlockWithPassword("geheim"));
    EXPECT_EQ(service->state(), VaultState::unlocked);
}
