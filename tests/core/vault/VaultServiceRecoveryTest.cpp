/*
 * Exercises the recovery code over its whole life: enabling, regenerating and disabling it,
 * resetting a forgotten password with it, and changing the master password beside it. A code leads
 * to a seed, the seed to a password, and a key derived from that wraps the vault key in a slot of
 * the vault file, next to the slot of the normal password. The tests therefore judge results
 * mainly by the files on disk and by what a second service can open from them. Several also switch
 * vaults and save afterwards, because a held copy that missed a change would write the old slot
 * back. Gated key derivations stop an operation midway to test saves and shutdown in between.
 */
#include "tests/core/vault/VaultFixtures.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/core/recovery/RecoverySeed.h"
#include "app/core/recovery/VaultRecovery.h"
#include "tests/support/Failures.h"

#include <QDir>
#include <QSignalSpy>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Whether `password` opens the vault file as stored (through its personal or any member slot).
bool opensWith(const VaultFile& file, const QString& password) {
    // A shared file has one slot per member, each with its own derivation parameters, so the
    // password is derived anew for each of them. A slot that does not open only moves the search
    // on to the next.
    try {
        if (file.members && !file.members->isEmpty()) {
            for (const auto& [id, member] : *file.members) {
                try {
                    openFileWithKey(file, deriveKeyNow(password, member.kdf), id);
                    return true;
                } catch (const std::exception&) {
                }
            }
            // A file with members is decided by their slots alone and does not fall through to the
            // personal form below.
            return false;
        }
        decryptWithPassword(file, password);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The recovery slot of `file` for `code`, wrapping `vaultKey`.
void addRecoverySlot(VaultFile& file, const SecureBytes& vaultKey, const QString& code) {
    // The file gets a second wrapping of the same vault key, so the payload needs no new
    // encryption. The derivation parameters are stored with the slot, because the code alone
    // cannot rebuild the wrapping key without them.
    const SecureBytes seed = deriveRecoverySeed(code);
    const KdfParams kdf = minimumKdf();
    file.setRecoveryKey(wrapKey(vaultKey, deriveKeyNow(recoveryPassword(seed), kdf)), kdf);
}

}  // namespace

class VaultServiceRecovery : public VaultServiceTest {
protected:
    // Vaults "default" (current) and "b" under "geheim", "c" under "anders"; all in the registry,
    // "default" and "b" unlocked.
    void unlockThree() {
        installAndUnlock({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A1"}))},
                          {makeRecord("b"), personalFile("geheim", dataWithTitles({"B1"}))},
                          {makeRecord("c"), personalFile("anders", dataWithTitles({"C1"}))}});
    }
    // A restart: a new service resets with the code.
    int resetOnNewService(const QString& code, const QString& newPassword) {
        // The fresh service knows only what is on disk, so a reset that works here proves that the
        // slots were really written. The result is the number of vaults that were given the new
        // password.
        auto fresh = newService();
        runTask(fresh->initialize());
        return runTask(VaultRecovery(*fresh).resetPasswordWithRecoveryCode(code, newPassword));
    }
};

TEST(RecoverySeed, IsTheStandardMnemonicSeed) {
    // 32 zero bytes ("abandon" x 23, "art"), no passphrase; the value computed independently.
    const QString code = encodeRecoveryCode(SecureBytes(32));
    // Upper case and surrounding blanks must not matter: a code typed by hand has to lead to the
    // same seed as the generated one.
    const SecureBytes seed = deriveRecoverySeed("  " + code.toUpper() + " ");
    EXPECT_EQ(QByteArray(seed.chars(), int(seed.size())).toHex(),
              "408b285c123836004f4b8842c89324c1f01382450c0d439af345ba7fc49acf705489c6fc77dbd4e3dc1dd8cc6bc9f043db8ada1e"
              "243c4a0eafb290d399480840");
    EXPECT_THROW(deriveRecoverySeed("abandon abandon"), std::exception);
}

TEST_F(VaultServiceRecovery, RecoveryEnabledDuringSetupSurvivesTheFirstSaveAndARestart) {
    runTask(service->initialize());
    runTask(service->createFirstVault("erstes-passwort"));
    const QString shown = generateRecoveryCode();
    // A code passed in is used and returned unchanged, so the one already shown to the user stays
    // valid. With nullopt, as in later tests, the call makes up a code itself.
    EXPECT_EQ(runTask(VaultRecovery(*service).enableRecovery("erstes-passwort", shown)), shown);
    EXPECT_TRUE(VaultRecovery(*service).isRecoveryEnabled());
    runTask(service->addEntry(VaultEntry::create({.title = "Bank"})));
    EXPECT_TRUE(fileOnDisk("default").hasRecoverySlot());

    // The first service is gone before the reset, so neither its held keys nor its open vault can
    // help.
    service.reset();
    EXPECT_EQ(resetOnNewService(shown, "neues-passwort"), 1);
    auto reopened = newService();
    runTask(reopened->initialize());
    runTask(reopened->unlockWithPassword("neues-passwort"));
    EXPECT_EQ(titlesOf(*reopened->data()), QStringList{"Bank"});
}

TEST_F(VaultServiceRecovery, OneEnableCoversEveryVaultThePasswordOpens) {
    unlockThree();
    const QString code = runTask(VaultRecovery(*service).enableRecovery("geheim", std::nullopt));
    EXPECT_TRUE(isRecoveryCodeValid(code));
    EXPECT_TRUE(fileOnDisk("default").hasRecoverySlot());
    EXPECT_TRUE(fileOnDisk("b").hasRecoverySlot());
    EXPECT_FALSE(fileOnDisk("c").hasRecoverySlot());  // another password
    // Each slot has its own salt, so the same code leads to a different wrapping key in each
    // vault.
    EXPECT_NE(fileOnDisk("default").recoveryKdf->salt, fileOnDisk("b").recoveryKdf->salt);

    // The background vault's held copy has the block too: switching to it and editing keeps it.
    runTask(service->switchVault(record("b")));
    EXPECT_TRUE(VaultRecovery(*service).isRecoveryEnabled());
    runTask(service->addEntry(VaultEntry::create({.title = "B2"})));
    EXPECT_TRUE(fileOnDisk("b").hasRecoverySlot());
    // Two vaults are reset, "default" and "b"; "c" has no slot for the code and is not counted.
    // The save just made in "b" must have kept its slot for this number to hold.
    EXPECT_EQ(resetOnNewService(code, "neu"), 2);
}

TEST_F(VaultServiceRecovery, RegeneratingReplacesTheCodeEverywhere) {
    unlockThree();
    const QString oldCode = runTask(VaultRecovery(*service).enableRecovery("geheim", std::nullopt));
    const QString newCode = runTask(VaultRecovery(*service).regenerateRecoveryCode("geheim"));
    EXPECT_NE(newCode, oldCode);
    // A stale held copy of "b" must not bring the old block back.
    runTask(service->switchVault(record("b")));
    // This save writes the held copy of "b" to disk, which is the moment an outdated slot would
    // return.
    runTask(service->addEntry(VaultEntry::create({.title = "B2"})));

    // The old code is still well formed, so it passes the checksum and is refused only because no
    // slot opens with it. The message differs from the one for a mistyped code.
    EXPECT_EQ(failureOf(VaultRecovery(*service).resetPasswordWithRecoveryCode(oldCode, "neu")),
              "Recovery-Code passt zu keinem Tresor auf diesem Geraet.");
    EXPECT_EQ(resetOnNewService(newCode, "neu"), 2);
}

TEST_F(VaultServiceRecovery, DisablingClearsEveryFileAndEveryHeldCopy) {
    unlockThree();
    const QString code = runTask(VaultRecovery(*service).enableRecovery("geheim", std::nullopt));
    // "c" got its block from its own password (a vault from elsewhere).
    {
        auto other = newService();
        // The registry is cut down to "c" so that the other service starts with it as its current
        // vault. The full list is put back below, before recovery is disabled.
        runTask(VaultRegistry::save({makeRecord("c", true)}));
        runTask(other->initialize());
        runTask(other->unlockWithPassword("anders"));
        runTask(VaultRecovery(*other).enableRecovery("anders", code));
        runTask(VaultRegistry::save({makeRecord("default", true), makeRecord("b"), makeRecord("c")}));
    }
    ASSERT_TRUE(fileOnDisk("c").hasRecoverySlot());

    // "geheim" does not open "c", yet its slot goes too. Removing a slot takes no key of that
    // vault, unlike adding one, which needs the vault key to wrap.
    runTask(VaultRecovery(*service).disableRecovery("geheim"));
    EXPECT_FALSE(VaultRecovery(*service).isRecoveryEnabled());
    for (const QString id : {"default", "b", "c"})
        EXPECT_FALSE(fileOnDisk(id).hasRecoverySlot()) << id.toStdString();
    runTask(service->switchVault(record("b")));
    runTask(service->addEntry(VaultEntry::create({.title = "B2"})));
    EXPECT_FALSE(fileOnDisk("b").hasRecoverySlot());
    EXPECT_EQ(failureOf(VaultRecovery(*service).resetPasswordWithRecoveryCode(code, "neu")),
              "Recovery-Code passt zu keinem Tresor auf diesem Geraet.");
}

TEST_F(VaultServiceRecovery, AResetGivesEveryResetVaultTheNewPasswordAndLocksEverything) {
    unlockThree();
    const QString code = runTask(VaultRecovery(*service).enableRecovery("geheim", std::nullopt));
    QSignalSpy changed(service.get(), &VaultService::changed);

    EXPECT_EQ(runTask(VaultRecovery(*service).resetPasswordWithRecoveryCode(code, "neu")), 2);
    EXPECT_EQ(service->state(), VaultState::locked);
    EXPECT_EQ(service->data(), nullptr);
    EXPECT_TRUE(service->sessions().isEmpty());
    EXPECT_FALSE(service->isVaultUnlocked("b"));
    EXPECT_GE(changed.count(), 1);
    for (const QString id : {"default", "b"}) {
        EXPECT_TRUE(opensWith(fileOnDisk(id), "neu")) << id.toStdString();
        // Checked along with the new password, since a reset that merely added a slot would leave
        // the forgotten password working.
        EXPECT_FALSE(opensWith(fileOnDisk(id), "geheim")) << id.toStdString();
        EXPECT_TRUE(fileOnDisk(id).hasRecoverySlot());
    }
    EXPECT_EQ(fileOnDisk("default").kdf, fileOnDisk("b").kdf);  // one unlock opens both
    EXPECT_TRUE(opensWith(fileOnDisk("c"), "anders"));

    // A vault held open before the reset cannot write its old slot back.
    runTask(service->switchVault(record("b")));
    EXPECT_EQ(service->state(), VaultState::locked);
    runTask(service->unlockWithPassword("neu"));
    // The password opened "b", the current vault; "default" follows in the background and can be
    // asked about only after this wait.
    runTask(service->waitForBackgroundUnlock());
    EXPECT_TRUE(service->isVaultUnlocked("default"));
    EXPECT_TRUE(service->isVaultUnlocked("b"));
    // The code keeps working.
    EXPECT_EQ(resetOnNewService(code, "noch-neuer"), 2);
}

TEST_F(VaultServiceRecovery, AResetCountsOnlyVaultsWhoseOwnSlotWasRewrapped) {
    const QString code = generateRecoveryCode();
    // A personal vault and a shared one whose record does not know this user's member id.
    const SecureBytes personalKey = randomBytes32();
    const KdfParams kdf = minimumKdf();
    VaultFile personal = buildWrappedVaultFile(dataWithTitles({"P"}).encode(), personalKey, deriveKeyNow("geheim", kdf),
                                               kdf, "here", 1000);
    // Both files get a slot for the same code, though their vault keys differ. The code thus opens
    // either one, and what separates them in this test is only whether the user's own slot can be
    // found.
    addRecoverySlot(personal, personalKey, code);
    const SecureBytes sharedKey = randomBytes32();
    VaultFile shared;
    shared.version = 2;
    shared.shared = true;
    const QString plaintext = dataWithTitles({"S"}).encode();
    const EncryptedBlob payload = encryptString(plaintext, sharedKey);
    shared.encryption = EncryptionInfo{"aes-256-gcm", payload.iv, payload.tag};
    shared.data = payload.ciphertext.toLatin1();
    // Both members share this one wrapping, with the same password and parameters. Trying the
    // password cannot tell whose slot is whose, so only a recorded member id can settle it.
    const EncryptedBlob slot = wrapKey(sharedKey, deriveKeyNow("geheim", kdf));
    VaultMembers members;
    members.insertOrAssign(
        "u1", VaultMember{"u1@example.org", VaultMemberRole::owner, slot.ciphertext, slot.iv, slot.tag, kdf});
    members.insertOrAssign(
        "u2", VaultMember{"u2@example.org", VaultMemberRole::editor, slot.ciphertext, slot.iv, slot.tag, kdf});
    shared.members = members;
    addRecoverySlot(shared, sharedKey, code);
    installVaults({{makeRecord("default", true), personal}, {makeRecord("b"), shared}});

    runTask(service->initialize());
    // Only the personal vault counts. The code opens the shared one as well, but its record names
    // no member, so it has to stay exactly as it was rather than have a guessed slot replaced.
    EXPECT_EQ(runTask(VaultRecovery(*service).resetPasswordWithRecoveryCode(code, "neu")), 1);
    EXPECT_EQ(fileOnDisk("b"), shared);
    EXPECT_TRUE(opensWith(fileOnDisk("default"), "neu"));

    // With the member id recorded, the member's slot is re-wrapped and counted.
    runTask(VaultRegistry::save({makeRecord("default", true), makeRecord("b", false, QString("u2"))}));
    EXPECT_EQ(resetOnNewService(code, "neuer"), 2);
    const VaultFile rewrapped = fileOnDisk("b");
    // The first member's wrapping must be the original one: re-wrapping both would lock that
    // person out of the vault.
    EXPECT_EQ(rewrapped.members->find("u1")->wrappedVaultKey, slot.ciphertext);
    EXPECT_EQ(rewrapped.members->find("u2")->email, "u2@example.org");
    EXPECT_EQ(rewrapped.members->find("u2")->role, VaultMemberRole::editor);
    // The new key is derived under the parameters now stored in the slot, because a reset may
    // replace them along with the wrapping.
    EXPECT_NO_THROW(openFileWithKey(rewrapped, deriveKeyNow("neuer", rewrapped.members->find("u2")->kdf), "u2"));
}

TEST_F(VaultServiceRecovery, RefusalsChangeNothing) {
    unlockThree();
    const QString code = runTask(VaultRecovery(*service).enableRecovery("geheim", std::nullopt));
    const VaultFile before = fileOnDisk("default");
    // Used as a counter here. It is installed after recovery was enabled, so the derivations of
    // that step do not show up in calls().
    GatedDeriver counting(1000);
    service->setKeyDeriver(counting.deriver());

    // Two words swapped. One swap in 256 keeps the checksum (the code is then merely another
    // valid one), so take the first swap that breaks it.
    QString swapped;
    // Swapping two equal words gives the same code back; it stays valid, and the loop goes on to
    // the next pair.
    for (int i = 1; i < 24; ++i) {
        QStringList words = code.split(' ');
        std::swap(words[0], words[i]);
        swapped = words.join(' ');
        if (!isRecoveryCodeValid(swapped))
            break;
    }
    // Still 24 words, but one is not in the word list. Together with the swapped pair and the
    // two-word text, this covers a wrong checksum, an unknown word and a wrong length.
    QStringList unknown = code.split(' ');
    unknown[3] = "lockmere";
    for (const QString& bad : {swapped, unknown.join(' '), QString("zu kurz")}) {
        EXPECT_EQ(failureOf(VaultRecovery(*service).resetPasswordWithRecoveryCode(bad, "neu")),
                  "Ungueltiger Recovery-Code — bitte alle 24 Woerter pruefen.");
    }
    // Must come before the wrong-password checks below: those need a derivation to find out that
    // the password is wrong, and would raise the count.
    EXPECT_EQ(counting.calls(), 0);  // refused before any derivation
    EXPECT_EQ(service->state(), VaultState::unlocked);

    EXPECT_EQ(failureOf(VaultRecovery(*service).enableRecovery("falsch", std::nullopt)), "Master-Passwort ist falsch.");
    EXPECT_EQ(failureOf(VaultRecovery(*service).disableRecovery("falsch")), "Master-Passwort ist falsch.");
    EXPECT_EQ(failureOf(service->changeMasterPassword("falsch", "neu")), "Aktuelles Passwort ist falsch.");
    EXPECT_EQ(fileOnDisk("default"), before);

    // From here on the password is right and only the lock stands in the way, so the messages must
    // name the lock and not the password.
    service->lockCurrentVault();
    EXPECT_EQ(failureOf(VaultRecovery(*service).enableRecovery("geheim", std::nullopt)), "Tresor muss entsperrt sein.");
    EXPECT_EQ(failureOf(service->changeMasterPassword("geheim", "neu")), "Tresor ist gesperrt.");
}

TEST_F(VaultServiceRecovery, SlotsWrittenAfterTheDerivationGoIntoTheFileAsItIsThen) {
    unlockThree();
    const QString salt = fileOnDisk("default").kdf->salt;
    GatedDeriver gate(0, salt);  // derivations under the vault's parameters wait
    service->setKeyDeriver(gate.deriver());
    auto enabling = VaultRecovery(*service).enableRecovery("geheim", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));  // the password check
    // Lets only the password check pass. The wait that follows sees the next derivation arrive at
    // the gate, which shows that the operation has moved on to wrapping and stands still there.
    gate.release(0);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));  // the slot of "default"
    // This save completes while the slot's derivation is held, so the file on disk is now newer
    // than the one enabling started from.
    runTask(service->addEntry(VaultEntry::create({.title = "A2"})));
    gate.releaseAll();
    const QString code = runTask(std::move(enabling));

    const VaultFile written = fileOnDisk("default");
    EXPECT_TRUE(written.hasRecoverySlot());
    // Finding both titles rules out that the slot was added to an earlier copy of the file, which
    // would have lost "A2".
    EXPECT_EQ(titlesOf(decryptWithPassword(written, "geheim")), QStringList({"A1", "A2"}));
    EXPECT_EQ(resetOnNewService(code, "neu"), 2);
}

// The recovery handle is a temporary: what runs on needs only the vault core, and ends without
// writing once that is gone.
TEST_F(VaultServiceRecovery, SlotsInFlightEndQuietlyWhenTheVaultCoreIsGone) {
    unlockThree();
    const VaultFile before = fileOnDisk("default");
    GatedDeriver gate(0, before.kdf->salt);
    service->setKeyDeriver(gate.deriver());
    auto enabling = VaultRecovery(*service).enableRecovery("geheim", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));  // the password check
    gate.release(0);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));  // the slot of "default"
    // The order matters: the service goes while a derivation is pending, and only then does the
    // gate open, so the remaining steps run without a vault core.
    service.reset();
    gate.releaseAll();

    // The task still ends normally and returns a well-formed code, although no file holds a slot
    // for it.
    EXPECT_TRUE(isRecoveryCodeValid(runTask(std::move(enabling))));
    EXPECT_EQ(fileOnDisk("default"), before);
    EXPECT_FALSE(fileOnDisk("b").hasRecoverySlot());
}

TEST_F(VaultServiceRecovery, ChangingTheMasterPasswordChangesOnlyTheCurrentVault) {
    unlockThree();
    const QString code = runTask(VaultRecovery(*service).enableRecovery("geheim", std::nullopt));
    runTask(service->changeMasterPassword("geheim", "neues"));
    EXPECT_TRUE(opensWith(fileOnDisk("default"), "neues"));
    EXPECT_FALSE(opensWith(fileOnDisk("default"), "geheim"));
    EXPECT_TRUE(opensWith(fileOnDisk("b"), "geheim"));
    // The held file and parameters must follow the disk; if they lagged behind, the next save
    // would write the old password's slot back. The save below tests just that.
    EXPECT_EQ(service->file()->kdf, fileOnDisk("default").kdf);
    EXPECT_EQ(service->kdf(), fileOnDisk("default").kdf);
    EXPECT_TRUE(fileOnDisk("default").hasRecoverySlot());  // the block keeps working
    runTask(service->addEntry(VaultEntry::create({.title = "A2"})));
    EXPECT_TRUE(opensWith(fileOnDisk("default"), "neues"));

    // A shared vault: the own member slot takes the new password, the other member keeps its own.
    auto other = newService();
    // Replaces the files and the registry before the other service is initialized, so it reads the
    // shared vault and nothing of the earlier ones.
    installVaults({{makeRecord("default", true, QString("u-anna")),
                    sharedFile({{"u-anna", "geheim"}, {"u-ben", "ben"}}, dataWithTitles({"S"}))}});
    runTask(other->initialize());
    runTask(other->unlockWithPassword("geheim"));
    runTask(other->changeMasterPassword("geheim", "neu"));
    const VaultFile shared = fileOnDisk("default");
    EXPECT_TRUE(shared.isSharedForm());
    // Each member's key is derived under that member's own parameters; after the change the two
    // need not be the same.
    EXPECT_NO_THROW(openFileWithKey(shared, deriveKeyNow("neu", shared.members->find("u-anna")->kdf), "u-anna"));
    EXPECT_NO_THROW(openFileWithKey(shared, deriveKeyNow("ben", shared.members->find("u-ben")->kdf), "u-ben"));
    (void)code;
}

TEST_F(VaultServiceRecovery, AFailedSaveAfterAPasswordChangeKeepsTheOldPasswordInForce) {
    unlockThree();
    const VaultFile before = fileOnDisk("default");
    // The parameters and the key are kept as they were before the attempt, since a failed change
    // must leave the memory untouched as well as the file.
    const std::optional<KdfParams> kdfBefore = service->kdf();
    const std::optional<SecureBytes> keyBefore = service->masterKeyCopy();
    // The temporary file of the write cannot be created.
    const QString blocker = vaultFilePath("default") + ".tmp";
    // A directory with that name stands in the way, so the write fails before it can touch the
    // vault file.
    ASSERT_TRUE(QDir().mkpath(blocker));

    EXPECT_ANY_THROW(runTask(service->changeMasterPassword("geheim", "neues")));
    EXPECT_EQ(fileOnDisk("default"), before);
    EXPECT_EQ(service->kdf(), kdfBefore);
    EXPECT_EQ(VaultFile::parse(*service->currentVaultFileJson()), before);
    // If the service already held the new key while the file kept the old slot, memory and disk
    // would disagree about which password is in force.
    EXPECT_TRUE(service->masterKeyCopy()->equals(*keyBefore));

    // With the way clear again, the next save succeeds, and it must still write the old password's
    // slot: the failed change may not slip in later.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    runTask(service->addEntry(VaultEntry::create({.title = "A2"})));
    EXPECT_TRUE(opensWith(fileOnDisk("default"), "geheim"));
    EXPECT_FALSE(opensWith(fileOnDisk("default"), "neues"));
}

namespace lockmere {

TEST_F(VaultServiceRecovery, NoBackupKeepsTheOldPasswordAfterAChangeOrAReset) {
    unlockThree();
    runTask(service->addEntry(VaultEntry::create({.title = "A2"})));  // a backup under "geheim"
    const QString backup = vaultFilePath("default") + ".backup";
    // Makes sure that a backup exists and opens with the old password; without it the checks below
    // would prove nothing.
    ASSERT_TRUE(opensWith(*readVaultFile(backup), "geheim"));

    runTask(service->changeMasterPassword("geheim", "neues"));
    // The backup is replaced rather than deleted: it has to open with the new password and no
    // longer with the old one, which would otherwise still give access to the earlier contents.
    EXPECT_TRUE(opensWith(*readVaultFile(backup), "neues"));
    EXPECT_FALSE(opensWith(*readVaultFile(backup), "geheim"));

    // The reset with the recovery code replaces the backup as well.
    const QString code = runTask(VaultRecovery(*service).enableRecovery("neues", std::nullopt));
    // One vault this time: only "default" had taken the password "neues" when recovery was
    // enabled, so "b", still under "geheim", got no slot.
    EXPECT_EQ(resetOnNewService(code, "drittes"), 1);
    EXPECT_TRUE(opensWith(*readVaultFile(backup), "drittes"));
    EXPECT_FALSE(opensWith(*readVaultFile(backup), "neues"));
}

}  // namespace lockmere
