// Converting a vault into a shared vault, making invitations and accepting them.

#include "app/core/crypto/InvitationCode.h"
#include "app/core/recovery/VaultRecovery.h"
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

// The server side of one acceptance, scripted: records the slots it is given.
class ScriptedInvitationServer final : public InvitationBackend {
public:
    std::optional<QString> userId;
    std::optional<QString> file;
    bool refuse = false;
    bool fetchFails = false;
    QList<MemberSlot> received;
    int fetches = 0;

    QCoro::Task<std::optional<QString>> acceptWithSlot(MemberSlot slot) override {
        if (refuse)
            throw TandrelCloudException(QStringLiteral("Zugriff verweigert."), ErrorKind::denied);
        received.append(slot);
        std::optional<QString> copy = userId;
        co_return copy;
    }
    QCoro::Task<std::optional<QString>> sharedVaultFile() override {
        ++fetches;
        if (fetchFails)
            throw TandrelCloudException(QStringLiteral("Keine Internetverbindung."), ErrorKind::network);
        std::optional<QString> copy = file;  // co_return of the member itself would move it out
        co_return copy;
    }
};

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
        acceptance.memberEmail = QStringLiteral("ben@example.org");
        acceptance.vaultName = QStringLiteral("Familie");
        acceptance.wrappedVaultKey = invitation.wrappedVaultKey;
        acceptance.wrappingIv = invitation.wrappingIv;
        acceptance.wrappingTag = invitation.wrappingTag;
        return acceptance;
    }
};

TEST_F(VaultServiceSharing, ConversionLeavesOneOwnerSlotThatOpensWithTheMasterPassword) {
    createVault();
    runTask(VaultRecovery(*service).enableRecovery("geheim", std::nullopt));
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
    // The converted file is the one the service knows on disk: a download right after it (a
    // member's first upload) is taken in, not refused as a change by another program.
    VaultFile downloaded = file;
    downloaded.sync.lastModified += 1000;
    EXPECT_NO_THROW(service->applyRemoteToCurrent(downloaded.serialize()));
    EXPECT_EQ(fileOnDisk("default").sync.lastModified, downloaded.sync.lastModified);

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

TEST_F(VaultServiceSharing, AcceptingChecksCodeAndPasswordBeforeAnythingIsStoredOrSent) {
    createVault();
    runTask(service->convertToSharedVault("u1", ""));
    const CreatedInvitation invitation = service->createInvitation();
    ScriptedInvitationServer server;
    server.file = *service->currentVaultFileJson();
    const QList<VaultRecord> before = runTask(VaultRegistry::load());

    // A wrong code fails while unwrapping.
    EXPECT_EQ(failureOf(service->acceptInvitation(
                  acceptanceOf(invitation, QStringLiteral("ABCD-EFGH-JKLM-NP23"), "geheim"), server)),
              "Key-Unwrapping fehlgeschlagen: Ungültiger Schlüssel oder Code.");
    // A mistyped password would wrap a slot that never opens.
    EXPECT_EQ(failureOf(service->acceptInvitation(acceptanceOf(invitation, invitation.code, "geheimm"), server)),
              "Master-Passwort ist falsch.");
    // Ten vaults: refused after unwrapping.
    QList<VaultRecord> full = before;
    for (int i = full.size(); i < VaultRegistry::kMaxVaults; ++i)
        full.append(makeRecord(QStringLiteral("v%1").arg(i)));
    runTask(VaultRegistry::save(full));
    EXPECT_EQ(failureOf(service->acceptInvitation(acceptanceOf(invitation, invitation.code, "geheim"), server)),
              "Maximal 10 Tresore erlaubt.");
    EXPECT_EQ(runTask(VaultRegistry::load()).size(), VaultRegistry::kMaxVaults);
    EXPECT_TRUE(server.received.isEmpty());
    EXPECT_EQ(server.fetches, 0);
    runTask(VaultRegistry::save(before));

    // The code as typed by hand: lower case, no dashes.
    const AcceptedVault accepted = runTask(
        service->acceptInvitation(acceptanceOf(invitation, invitation.code.toLower().remove('-'), "geheim"), server));
    EXPECT_TRUE(accepted.complete);
    const VaultRecord& added = accepted.record;
    EXPECT_EQ(added.name, "Familie");
    EXPECT_TRUE(added.isShared);
    EXPECT_FALSE(added.isFirmVault);
    EXPECT_EQ(added.sharedVaultId, "share-1");
    EXPECT_EQ(added.ownerEmail, "owner@example.org");
    EXPECT_EQ(added.role, "editor");
    EXPECT_EQ(added.userId, "u2");
    EXPECT_EQ(record(added.id), added);
    EXPECT_EQ(service->records(), runTask(VaultRegistry::load()));

    // The slot the server got is the one in the stored file: the server's copy, newer than it so
    // that the first sync uploads the slot, opening with the master password under its own
    // parameters.
    ASSERT_EQ(server.received.size(), 1);
    const MemberSlot& sent = server.received.first();
    EXPECT_NE(sent.kdf.salt, service->kdf()->salt);
    const VaultFile file = fileOnDisk(added.id);
    EXPECT_EQ(file.members->userIds(), QStringList({"u1", "u2"}));
    const VaultMember& slot = *file.members->find("u2");
    EXPECT_EQ(slot.wrappedVaultKey, sent.wrappedVaultKey);
    EXPECT_EQ(slot.kdf, sent.kdf);
    EXPECT_EQ(slot.email, "ben@example.org");
    EXPECT_EQ(slot.role, VaultMemberRole::editor);
    EXPECT_GT(file.sync.lastModified, VaultFile::parse(*server.file).sync.lastModified);
    const VaultData opened =
        openSlot(file, slot.wrappedVaultKey, slot.wrappingIv, slot.wrappingTag, deriveKeyNow("geheim", slot.kdf));
    EXPECT_EQ(titlesOf(opened), QStringList({"Mail", "Bank"}));
}

TEST_F(VaultServiceSharing, AcceptingWhatTheServerRefusesLeavesNothing) {
    createVault();
    runTask(service->convertToSharedVault("u1", ""));
    const CreatedInvitation invitation = service->createInvitation();
    const QList<VaultRecord> before = runTask(VaultRegistry::load());
    ScriptedInvitationServer server;
    server.refuse = true;

    EXPECT_EQ(failureOf(service->acceptInvitation(acceptanceOf(invitation, invitation.code, "geheim"), server)),
              "Zugriff verweigert.");
    EXPECT_EQ(runTask(VaultRegistry::load()), before);
    EXPECT_EQ(QDir(vaultBaseDirectory()).entryList({QStringLiteral("*.lockmere")}, QDir::Files),
              QStringList{"default.lockmere"});
    EXPECT_EQ(server.fetches, 0);
}

// Once the server has accepted, nothing is undone: when its copy cannot be had, a file with this
// member's slot and no entries stands in, older than any copy, and opens with the password.
TEST_F(VaultServiceSharing, AcceptedWithoutContentsTheVaultStillOpensAndWaitsForItsFirstSync) {
    createVault();
    runTask(service->convertToSharedVault("u1", ""));
    const CreatedInvitation invitation = service->createInvitation();
    const QString ownerCopy = *service->currentVaultFileJson();
    VaultFile foreign = VaultFile::parse(ownerCopy);
    foreign.data = foreign.encryption.iv.toLatin1();  // not this vault's payload
    struct Case {
        const char* what;
        std::optional<QString> file;
        bool fetchFails;
        std::optional<QString> accountId;  // none: the server's reply names it
    };
    const Case cases[] = {
        {"nothing on the server yet", std::nullopt, false, QStringLiteral("u2")},
        {"server unreachable", std::nullopt, true, QStringLiteral("u2")},
        {"not a vault file", QStringLiteral("{\"version\": 2"), false, QStringLiteral("u2")},
        {"another payload", foreign.serialize(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedInvitationServer server;
        server.file = c.file;
        server.fetchFails = c.fetchFails;
        server.userId = QStringLiteral("u2");
        InvitationAcceptance acceptance = acceptanceOf(invitation, invitation.code, "geheim");
        acceptance.userId = c.accountId;
        const AcceptedVault accepted = runTask(service->acceptInvitation(acceptance, server));
        EXPECT_FALSE(accepted.complete);
        EXPECT_FALSE(accepted.missing.isEmpty());
        EXPECT_EQ(accepted.record.userId, "u2");
        EXPECT_EQ(record(accepted.record.id).userId, "u2");
        const VaultFile file = fileOnDisk(accepted.record.id);
        EXPECT_EQ(file.sync.lastModified, 0);
        ASSERT_EQ(file.members->userIds(), QStringList{"u2"});
        const VaultMember& slot = *file.members->find("u2");
        EXPECT_EQ(slot.wrappedVaultKey, server.received.first().wrappedVaultKey);
        // Same vault key as the owner's copy, so the first sync can take that copy in.
        const SecureBytes vaultKey =
            unwrapKey(slot.wrappedVaultKey, slot.wrappingIv, slot.wrappingTag, deriveKeyNow("geheim", slot.kdf));
        const VaultFile owner = VaultFile::parse(ownerCopy);
        EXPECT_EQ(
            titlesOf(VaultData::decode(decryptString(owner.data, owner.encryption.iv, owner.encryption.tag, vaultKey))),
            QStringList({"Mail", "Bank"}));
        EXPECT_TRUE(VaultData::decode(decryptString(file.data, file.encryption.iv, file.encryption.tag, vaultKey))
                        .entries.isEmpty());
        runTask(service->deleteVault(accepted.record.id));
    }
}

TEST_F(VaultServiceSharing, ADownloadWithoutThisMembersSlotKeepsIt) {
    // The owner saved before this member's slot reached the server: the download lacks it.
    const VaultFile shared = sharedFile(
        {{QStringLiteral("owner"), QStringLiteral("anders")}, {QStringLiteral("u2"), QStringLiteral("geheim")}},
        dataWithTitles({"Mail"}));
    installAndUnlock({{makeRecord("default", true, QStringLiteral("u2")), shared}});
    ASSERT_EQ(service->state(), VaultState::unlocked);
    VaultFile remote = VaultFile::parse(*service->currentVaultFileJson());
    remote.members->remove("u2");
    remote.sync.lastModified += 1000;

    service->applyRemoteToCurrent(remote.serialize());

    EXPECT_EQ(service->state(), VaultState::unlocked);
    EXPECT_EQ(fileOnDisk("default").members->userIds(), QStringList({"owner", "u2"}));
    service->lockAll();
    runTask(service->unlockWithPassword("geheim"));
    EXPECT_EQ(service->state(), VaultState::unlocked);
}
