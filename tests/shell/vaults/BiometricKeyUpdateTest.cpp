/*
 * Runs mergeBiometricKeys against an in-memory protected store and looks at both ends of the call:
 * the JSON object of vault id to base64 key left in the store, and the caller's key map, which
 * must come back with its bytes zeroed. Each test installs a store of its own in the shared
 * Environment before it runs the task, so no entry carries over from one test to the next.
 */
#include "app/core/biometric/BiometricKeyService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/shell/vaults/BiometricKeyUpdate.h"
#include "tests/shell/vaults/FakeVaultOperations.h"
#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::keyOf;

// Throws if the text is not valid JSON, so a missing or empty store entry fails the test instead
// of passing for an empty key set.
std::map<std::string, std::string> storedKeys(const QString& text) {
    std::map<std::string, std::string> keys;
    const nlohmann::json json = nlohmann::json::parse(text.toStdString());
    for (const auto& [id, value] : json.items())
        keys[id] = value.get<std::string>();
    return keys;
}

std::string base64Of(unsigned char fill) { return keyOf(fill).toBase64().toStdString(); }

TEST(BiometricKeyUpdate, KeepsTheKeysOfLockedVaultsAndZeroesTheCopies) {
    auto store = std::make_shared<MemoryProtectedStore>();
    Environment::current().protectedStore = store;
    // "locked" is not unlocked now; its stored key must survive the update of "a".
    store->values[BiometricKeyService::keysEntry()] =
        QString::fromStdString(nlohmann::json{{"locked", base64Of(0x11)}, {"a", base64Of(0x01)}}.dump());

    // "a" is already stored with 0x01 and must end up as 0xaa, while "b" is new and must be added.
    VaultOperations::KeyMap keys;
    keys.emplace(QStringLiteral("a"), keyOf(0xaa));
    keys.emplace(QStringLiteral("b"), keyOf(0xbb));
    test::runTask(mergeBiometricKeys(keys));

    EXPECT_EQ(
        storedKeys(store->values[BiometricKeyService::keysEntry()]),
        (std::map<std::string, std::string>{{"a", base64Of(0xaa)}, {"b", base64Of(0xbb)}, {"locked", base64Of(0x11)}}));
    for (const auto& [id, key] : keys) {
        // The size check rules out a key that was merely emptied instead of being overwritten in
        // place.
        EXPECT_EQ(key.size(), 32u);
        EXPECT_TRUE(key.isAllZero()) << id.toStdString();
    }
}

TEST(BiometricKeyUpdate, ZeroesTheCopiesWhenStoringFails) {
    auto store = std::make_shared<MemoryProtectedStore>();
    store->failWith = QStringLiteral("keyring locked");
    Environment::current().protectedStore = store;
    VaultOperations::KeyMap keys;
    keys.emplace(QStringLiteral("a"), keyOf(0xaa));
    // The storage error has to reach the caller, and the zeroing has to happen on that path as
    // well.
    EXPECT_THROW(test::runTask(mergeBiometricKeys(keys)), std::runtime_error);
    EXPECT_TRUE(keys.at(QStringLiteral("a")).isAllZero());
}

}  // namespace
}  // namespace lockmere
