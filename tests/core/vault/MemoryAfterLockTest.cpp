// After a lock, the process's memory holds neither the keys nor the entries' passwords: the
// test reads its own readable memory (through the kernel, so that freed memory counts too) and
// looks for them.

#include "tests/core/vault/MemoryScan.h"
#include "tests/core/vault/VaultFixtures.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/vault/EntrySecrets.h"

namespace lockmere {
namespace {

using namespace test;

class MemoryAfterLock : public VaultServiceTest {};

TEST_F(MemoryAfterLock, NoKeyAndNoEntryPasswordIsLeft) {
    const SecureBytes password = distinctivePassword();
    const SecureBytes wide = utf16Of(password);
    {
        // The fixture's own copies go as the program's would.
        VaultData data = VaultData::create();
        QString text = QString::fromLatin1(password.chars(), qsizetype(password.size()));
        data.entries.append(VaultEntry::create({.title = QStringLiteral("Bank"), .password = text}));
        wipe(text);
        const KdfParams kdf = minimumKdf();
        const SecureBytes masterKey = deriveKeyNow(QStringLiteral("geheim"), kdf);
        const SecureBytes vaultKey = randomBytes32();
        QString plain = data.encode();
        const VaultFile file = buildWrappedVaultFile(plain, vaultKey, masterKey, kdf, QStringLiteral("fixture"), 1000);
        wipe(plain);
        wipeEntrySecrets(data);
        installVaults({{makeRecord("default", true), file}});
    }
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    ASSERT_EQ(service->data()->entries.size(), 1);
    const SecureBytes masterKey = *service->masterKeyCopy();
    ASSERT_EQ(masterKey.size(), 32u);
    ASSERT_FALSE(occurrences(password, {rangeOf(password)}).empty() && occurrences(wide, {rangeOf(wide)}).empty())
        << "the scan does not see the unlocked vault's password";

    service->lockAll();
    test::drainEvents();

    EXPECT_EQ(occurrences(masterKey, {rangeOf(masterKey)}).size(), 0u) << "master key";
    EXPECT_EQ(occurrences(password, {rangeOf(password)}).size(), 0u) << "entry password (UTF-8)";
    EXPECT_EQ(occurrences(wide, {rangeOf(wide)}).size(), 0u) << "entry password (UTF-16)";
}

}  // namespace
}  // namespace lockmere
