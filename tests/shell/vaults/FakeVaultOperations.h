/*
 * Answers its getters straight from public fields that a test fills in, and its operations change
 * those same fields, so a screen sees the effect of its own calls. An operation first appends a
 * line to calls; most coroutines then go through step(), which waits for the gate and throws a
 * pending failure, and only afterwards touch the state and emit changed(). A held or failed
 * operation therefore shows up in calls while the state is still as it was.
 */
#pragma once

// A scripted vault service for the settings, vault-manager and password screens: it records
// every call, can hold an operation back until a gate opens, and can make it fail.

#include "app/core/errors/Exceptions.h"
#include "app/shell/vaults/VaultOperations.h"
#include "tests/support/Gate.h"

#include <QStringList>

#include <exception>
#include <set>

namespace lockmere::test {

// An empty name, whether left out or passed, becomes one made from the id: record("b") is called
// "Tresor b".
inline VaultRecord record(const QString& id, const QString& name = {}) {
    VaultRecord r;
    r.id = id;
    r.name = name.isEmpty() ? QStringLiteral("Tresor ") + id : name;
    r.createdAt = QDateTime::currentDateTime();
    return r;
}

// A key of 32 equal bytes, so a single fill byte is enough to tell keys apart in an assertion.
inline SecureBytes keyOf(unsigned char fill) {
    SecureBytes key(32);
    for (auto& byte : key)
        byte = fill;
    return key;
}

class FakeVaultOperations : public VaultOperations {
    Q_OBJECT
public:
    QList<VaultRecord> records;
    std::optional<QString> currentId;
    std::optional<VaultData> vaultData;
    std::set<QString> unlocked;
    std::set<QString> visible;
    QMap<QString, QString> errors;
    bool recoveryEnabled = false;
    QStringList withoutRecovery;
    std::optional<unsigned char> masterKey;         // fill byte of the current master key
    // Kept apart from unlocked: createVault() fills both, but a test that sets one by hand has to
    // set the other too if the screen reads both.
    std::map<QString, unsigned char> unlockedKeys;  // vault id -> fill byte
    bool ownCloudSignedIn = false;

    QStringList calls;
    QList<VaultSettings> settingsWritten;
    std::exception_ptr failure;  // raised by the next asynchronous operation (and then cleared)
    // Has its own slot because setVaultVisible() is synchronous and does not pass through step().
    std::exception_ptr visibilityFailure;
    // Not owned; it has to outlive any operation still waiting on it.
    Gate* gate = nullptr;  // async operations wait for it when set
    int resetCount = 1;

    // Setting the public fields directly emits nothing, so a test calls this to make an open
    // screen read them again.
    void notify() { emit changed(); }

    QList<VaultRecord> vaultRecords() const override { return records; }
    // Gives nullopt without a current id, and also when that id is no longer among the records, as
    // after deleting the current vault.
    std::optional<VaultRecord> currentRecord() const override {
        for (const VaultRecord& r : records)
            if (currentId && r.id == *currentId)
                return r;
        return std::nullopt;
    }
    // The pointer leads into vaultData itself and is no longer valid once lockCurrentVault() has
    // reset it.
    const VaultData* data() const override { return vaultData ? &*vaultData : nullptr; }
    bool isVaultUnlocked(const QString& id) const override { return unlocked.count(id) > 0; }
    bool isVaultVisible(const QString& id) const override { return visible.count(id) > 0; }
    QMap<QString, QString> backgroundUnlockErrors() const override { return errors; }
    bool isRecoveryEnabled() const override { return recoveryEnabled; }
    QStringList vaultsWithoutRecovery() const override { return withoutRecovery; }
    std::optional<SecureBytes> masterKeyCopy() const override {
        if (!masterKey)
            return std::nullopt;
        return keyOf(*masterKey);
    }
    // Builds the keys anew from the fill bytes, so a caller that zeroes the returned map does not
    // spoil the next call.
    KeyMap unlockedVaultKeys() const override {
        KeyMap keys;
        for (const auto& [id, fill] : unlockedKeys)
            keys.emplace(id, keyOf(fill));
        return keys;
    }
    bool isOwnCloudSignedIn() const override { return ownCloudSignedIn; }

    void setVaultVisible(const QString& id, bool show) override {
        calls << QStringLiteral("setVaultVisible %1 %2").arg(id).arg(show);
        // The exchange clears the failure before it is thrown, so the next attempt succeeds. The
        // throw comes before visible is changed and before changed() is emitted.
        if (auto f = std::exchange(visibilityFailure, nullptr))
            std::rethrow_exception(f);
        if (show)
            visible.insert(id);
        else
            visible.erase(id);
        emit changed();
    }
    void updateSettings(const VaultSettings& settings) override {
        calls << QStringLiteral("updateSettings");
        settingsWritten << settings;
        if (vaultData)
            vaultData->settings = settings;
        emit changed();
    }
    // currentId stays set, so currentRecord() still names the vault after its data is gone.
    void lockCurrentVault() override {
        calls << QStringLiteral("lockCurrentVault");
        vaultData.reset();
        if (currentId)
            unlocked.erase(*currentId);
        emit changed();
    }

    // The names are taken by value because a coroutine may resume after the caller's temporaries
    // are gone. The new vault is unlocked but does not become the current one.
    QCoro::Task<VaultRecord> createVault(QString name, bool firm) override {
        calls << QStringLiteral("createVault %1 %2").arg(name).arg(firm);
        co_await step();
        // The id comes from the record count at this moment: with two vaults present the new one
        // is "n2".
        VaultRecord created = record(QStringLiteral("n%1").arg(records.size()), name);
        created.isFirmVault = firm;
        created.isShared = firm;
        records << created;
        unlocked.insert(created.id);
        unlockedKeys[created.id] = 0x4e;
        emit changed();
        co_return created;
    }
    // Only moves currentId; vaultData and the unlocked set stay as the test left them.
    QCoro::Task<void> switchVault(VaultRecord target) override {
        calls << QStringLiteral("switchVault ") + target.id;
        co_await step();
        currentId = target.id;
        emit changed();
    }
    // Logs the name as it was passed, in brackets so that blanks can be seen, but stores it
    // trimmed: "  Job " is logged as "[  Job ]" and becomes "Job".
    QCoro::Task<void> renameVault(QString id, QString name) override {
        calls << QStringLiteral("renameVault %1 [%2]").arg(id, name);
        co_await step();
        for (VaultRecord& r : records)
            if (r.id == id)
                r.name = name.trimmed();
        emit changed();
    }
    QCoro::Task<void> deleteVault(QString id) override {
        calls << QStringLiteral("deleteVault ") + id;
        co_await step();
        records.removeIf([&](const VaultRecord& r) { return r.id == id; });
        emit changed();
    }
    QCoro::Task<void> changeMasterPassword(QString current, QString next) override {
        calls << QStringLiteral("changeMasterPassword %1 %2").arg(current, next);
        co_await step();
        emit changed();
    }
    QCoro::Task<int> resetPasswordWithRecoveryCode(QString code, QString password) override {
        calls << QStringLiteral("resetPasswordWithRecoveryCode [%1] %2").arg(code, password);
        co_await step();
        co_return resetCount;
    }
    // Skips step(), so neither the gate nor a pending failure affects it. The key is logged by its
    // first byte in decimal, 170 for keyOf(0xaa), and 0 for an empty key.
    QCoro::Task<void> storeLegacyBiometricKeyIfEnabled(SecureBytes key) override {
        calls << QStringLiteral("storeLegacyBiometricKeyIfEnabled %1").arg(key.empty() ? 0 : key[0]);
        co_return;
    }

private:
    // The failure is looked at after the gate opens, so a test can still set it while the
    // operation is being held. It is thrown once and then forgotten.
    QCoro::Task<void> step() {
        if (gate)
            co_await gate->pass();
        if (auto f = std::exchange(failure, nullptr))
            std::rethrow_exception(f);
    }
};

}  // namespace lockmere::test
