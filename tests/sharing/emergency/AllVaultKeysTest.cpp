#include "app/sharing/emergency/AllVaultKeys.h"
#include "tests/core/vault/VaultFixtures.h"

#include <QFile>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Whether `key` opens the payload of the vault file `id`.
bool opensPayload(const VaultFile& file, const SecureBytes& key) {
    try {
        decryptString(file.data, file.encryption.iv, file.encryption.tag, key);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QStringList idsOf(const EmergencyApiClient::VaultKeys& keys) {
    QStringList ids;
    for (const auto& [id, key] : keys)
        ids.append(id);
    return ids;
}

}  // namespace

using AllVaultKeys = VaultServiceTest;

// Personal and shared vaults that the password opens give their key in registry order; a
// vault of another password and one of the oldest form (no slot) are left out silently.
TEST_F(AllVaultKeys, EveryVaultThePasswordOpensInRegistryOrder) {
    const VaultData data = dataWithTitles({"Bank"});
    installAndUnlock({
        {makeRecord("default", true), personalFile("geheim", data)},
        {makeRecord("team", false, QStringLiteral("u-me")),
         sharedFile({{"u-other", "anders"}, {"u-me", "geheim"}}, data)},
        {makeRecord("fremd"), personalFile("anders", data)},
        {makeRecord("alt"), personalFile("geheim", data)},
        {makeRecord("firma"), personalFile("geheim", data)},
    });
    ASSERT_TRUE(service->isUnlockedWithData());
    // Written after the unlock, which would have given it a slot.
    writeVaultFile(vaultFilePath(QStringLiteral("alt")), legacyFile("geheim", data));

    int derivations = 0;
    const KeyDeriver counting = [&derivations](QString password, KdfParams kdf) -> QCoro::Task<SecureBytes> {
        ++derivations;
        co_return deriveKeyNow(password, kdf);
    };
    const EmergencyApiClient::VaultKeys keys =
        runTask(emergency::deriveAllVaultKeys(*service, QStringLiteral("geheim"), counting));
    EXPECT_EQ(idsOf(keys), QStringList({"default", "team", "firma"}));
    for (const auto& [id, key] : keys) {
        EXPECT_EQ(key.size(), 32u);
        EXPECT_TRUE(opensPayload(fileOnDisk(id), key)) << id.toStdString();
    }
    // The shared vault's member entry carries its own parameters and is derived with them; the
    // oldest-form file has no slot and costs no derivation.
    EXPECT_EQ(derivations, 4);
}

TEST_F(AllVaultKeys, NothingWhileLockedAndAnUnreadableFileEndsTheRun) {
    const VaultData data = dataWithTitles({"Bank"});
    installVaults({{makeRecord("default", true), personalFile("geheim", data)},
                   {makeRecord("kaputt"), personalFile("geheim", data)}});
    runTask(service->initialize());
    EXPECT_TRUE(runTask(emergency::deriveAllVaultKeys(*service, QStringLiteral("geheim"))).empty());

    runTask(service->unlockWithPassword(QStringLiteral("geheim")));
    runTask(service->waitForBackgroundUnlock());
    QFile broken(vaultFilePath(QStringLiteral("kaputt")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{nicht json");
    broken.close();
    EXPECT_THROW(runTask(emergency::deriveAllVaultKeys(*service, QStringLiteral("geheim"))), LocalStorageException);
}
