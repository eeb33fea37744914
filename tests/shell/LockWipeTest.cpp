// After a lock, with the program's root view up, no entry password is left anywhere in the
// process's memory, freed memory included (the sanitizer keeps freed blocks, contents and all):
// whoever held a copy of the entries overwrote it before letting go.

#include "app/core/crypto/Wipe.h"
#include "tests/core/vault/MemoryScan.h"
#include "tests/shell/support/RealAppFixture.h"

#include <vector>

using namespace lockmere;
using namespace lockmere::test;

namespace {

constexpr int kPasswords = 4;

// Four entries whose passwords take blocks of 0x50 bytes as texts (24 characters), made at
// run time so that no constant holds them.
class LockWipe : public RealAppFixture {
protected:
    void addEntries(VaultData& data) override {
        for (int i = 0; i < kPasswords; ++i) {
            passwords.push_back(distinctivePassword(i));
            wide.push_back(utf16Of(passwords.back()));
            QString text = QString::fromLatin1(passwords.back().chars(), qsizetype(passwords.back().size()));
            data.entries.append(VaultEntry::create(
                {.title = QStringLiteral("Konto %1").arg(i), .username = QStringLiteral("anna"), .password = text}));
            wipe(text);
        }
    }

    // The passwords found in memory (outside the test's own copies), as UTF-16 texts.
    int passwordsInMemory() const {
        int found = 0;
        for (std::size_t i = 0; i < wide.size(); ++i)
            found += occurrences(wide[i], {rangeOf(wide[i]), rangeOf(passwords[i])}).empty() ? 0 : 1;
        return found;
    }

    std::vector<SecureBytes> passwords;
    std::vector<SecureBytes> wide;
};

enum class WipingLock { idleTimer, hide, manual };

}  // namespace

TEST_F(LockWipe, NoEntryPasswordIsLeftInMemoryAfterALock) {
    for (const WipingLock path : {WipingLock::idleTimer, WipingLock::hide, WipingLock::manual}) {
        SCOPED_TRACE(static_cast<int>(path));
        scope->show();
        unlock();
        settle();
        ASSERT_EQ(vault->data()->entries.size(), kPasswords + 1);
        if (path == WipingLock::idleTimer)
            ASSERT_EQ(passwordsInMemory(), kPasswords) << "the scan does not see the open vault's passwords";
        switch (path) {
            case WipingLock::idleTimer:
                emit vault->autoLockTimer().expired();
                break;
            case WipingLock::hide:
                scope->hide();
                break;
            case WipingLock::manual:
                vault->lockCurrentVault();
                break;
        }
        settle();
        ASSERT_FALSE(vault->isUnlockedWithData());
        EXPECT_EQ(passwordsInMemory(), 0);
    }
}
