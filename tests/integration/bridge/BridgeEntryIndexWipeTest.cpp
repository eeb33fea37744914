// The bridge's entry index is dropped after the vault service has wiped its own copies (a
// lock): it then holds the last copies, and overwrites the passwords as it goes.

#include "app/core/crypto/Wipe.h"
#include "app/integration/bridge/BridgeEntryIndex.h"
#include "tests/core/vault/MemoryScan.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lockmere;
using namespace lockmere::test;

TEST(BridgeEntryIndexWipe, TheLastCopiesAreOverwrittenWhenTheIndexGoes) {
    const SecureBytes password = distinctivePassword(7);
    const SecureBytes wide = utf16Of(password);
    const auto inMemory = [&] { return !occurrences(wide, {rangeOf(wide), rangeOf(password)}).empty(); };
    std::optional<BridgeEntryIndex> index;
    {
        QString text = QString::fromLatin1(password.chars(), qsizetype(password.size()));
        QList<VaultEntryRef> entries{
            {.entry = VaultEntry::create({.title = QStringLiteral("Bank"),
                                          .password = text,
                                          .website = QStringLiteral("https://bank.example.com")}),
             .vaultId = QStringLiteral("default")}};
        wipe(text);
        index.emplace(std::move(entries));
    }
    ASSERT_EQ(index->matching(QStringLiteral("bank.example.com")).size(), 1);
    ASSERT_TRUE(inMemory()) << "the scan does not see the index's password";
    index.reset();
    EXPECT_FALSE(inMemory());
}
