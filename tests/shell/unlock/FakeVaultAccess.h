/*
 * Stands in for the vault service with plain fields that a test sets and reads. An operation first
 * notes its call, then in most cases passes step(), which waits at the gate and raises a planned
 * failure, and only then checks passwords, changes fields and emits changed(). A held or failed
 * operation is therefore visible in the log while the state is still the old one.
 */
#pragma once

// A scripted vault service for the setup wizard, the unlock screen and the recovery settings:
// it records every call, accepts one master password, can hold an operation back until a gate
// opens, and can make the next operation fail.

#include "app/core/errors/Exceptions.h"
#include "app/core/recovery/RecoveryCode.h"
#include "app/shell/unlock/VaultAccess.h"
#include "tests/support/Gate.h"

#include <QStringList>

#include <exception>
#include <vector>

namespace lockmere::test {

// Makes a 32-byte key from one repeated byte, so a test can name a whole key by a single number:
// 0x42 gives 32 bytes of 0x42.
inline SecureBytes filledKey(unsigned char fill) {
    SecureBytes key(32);
    for (auto& byte : key)
        byte = fill;
    return key;
}

// Unlocking with a password, stored keys or a single key records the call and may throw, but
// leaves vaultState as it is. A test that needs the unlocked state sets vaultState and hasData
// itself and then calls notify().
class FakeVaultAccess : public VaultAccess {
    Q_OBJECT
public:
    VaultState vaultState = VaultState::locked;
    bool hasData = false;
    std::optional<QString> error;
    std::optional<VaultRecord> record;
    QString password = QStringLiteral("richtig-passwort");
    bool recoveryEnabled = false;
    QStringList withoutRecovery;
    std::optional<unsigned char> masterKey;         // fill byte of the master key
    std::map<QString, unsigned char> unlockedKeys;  // vault id -> fill byte

    // Creating the first vault and unlocking by password append the password, as in
    // "unlockWithPassword:falsch"; the other operations log their bare name.
    QStringList calls;
    QList<std::pair<QString, std::optional<QString>>> enableCalls;  // password, code
    std::vector<std::map<QString, QByteArray>> storedKeyUnlocks;    // maps given to unlockWithStoredKeys
    QList<std::pair<QByteArray, std::optional<QString>>> keyOpens;  // key, member user id
    std::exception_ptr failure;          // raised by the next asynchronous operation (then cleared)
    // Checked after step(), so a planned `failure` is raised first and this one stays for the
    // following call.
    std::exception_ptr recoveryFailure;  // raised by enableRecovery
    Gate* gate = nullptr;                // asynchronous operations wait for it when set

    // Writing the fields directly tells no listener; call this afterwards so that the screens read
    // them again.
    void notify() { emit changed(); }

    VaultState state() const override { return vaultState; }
    bool isUnlockedWithData() const override { return vaultState == VaultState::unlocked && hasData; }
    std::optional<QString> errorText() const override { return error; }
    std::optional<VaultRecord> currentRecord() const override { return record; }
    bool isRecoveryEnabled() const override { return recoveryEnabled; }
    QStringList vaultsWithoutRecovery() const override { return withoutRecovery; }
    // Builds a new key on each call, and gives nothing until a fill byte has been set, by the test
    // or by createFirstVault().
    std::optional<SecureBytes> masterKeyCopy() const override {
        if (!masterKey)
            return std::nullopt;
        return filledKey(*masterKey);
    }
    KeyMap unlockedVaultKeys() const override {
        KeyMap keys;
        for (const auto& [id, fill] : unlockedKeys)
            keys.emplace(id, filledKey(fill));
        return keys;
    }

    QCoro::Task<void> createFirstVault(QString pw) override {
        calls << QStringLiteral("createFirstVault:") + pw;
        co_await step();
        vaultState = VaultState::unlocked;
        hasData = true;
        // The new password replaces the accepted one, so later operations must use it.
        password = pw;
        masterKey = 0x42;
        emit changed();
    }
    QCoro::Task<void> initialize() override {
        calls << QStringLiteral("initialize");
        co_await step();
        vaultState = VaultState::locked;
        emit changed();
    }
    QCoro::Task<void> unlockWithPassword(QString pw) override {
        calls << QStringLiteral("unlockWithPassword:") + pw;
        co_await step();
        if (pw != password)
            throw VaultServiceException(QStringLiteral("Falsches Master-Passwort."));
    }
    QCoro::Task<void> unlockWithStoredKeys(KeyMap keys) override {
        calls << QStringLiteral("unlockWithStoredKeys");
        std::map<QString, QByteArray> copy;
        // QByteArray copies the bytes, so the record stays readable after the key map is gone.
        for (const auto& [id, key] : keys)
            copy.emplace(id, QByteArray(key.chars(), static_cast<qsizetype>(key.size())));
        storedKeyUnlocks.push_back(copy);
        co_await step();
    }
    QCoro::Task<void> openWithKey(SecureBytes key, std::optional<QString> memberUserId) override {
        calls << QStringLiteral("openWithKey");
        keyOpens.append({QByteArray(key.chars(), static_cast<qsizetype>(key.size())), memberUserId});
        co_await step();
    }
    QCoro::Task<void> waitForBackgroundUnlock() override {
        // Skips step(), so neither the gate nor a planned failure affects it, and the failure
        // stays for the next operation.
        calls << QStringLiteral("waitForBackgroundUnlock");
        co_return;
    }
    QCoro::Task<QString> enableRecovery(QString pw, std::optional<QString> code) override {
        calls << QStringLiteral("enableRecovery");
        enableCalls.append({pw, code});
        co_await step();
        if (recoveryFailure)
            std::rethrow_exception(std::exchange(recoveryFailure, nullptr));
        checkPassword(pw);
        recoveryEnabled = true;
        emit changed();
        // A valid code from the caller stays in force; a missing or malformed one is replaced by
        // the generated code.
        QString inForce = generateRecoveryCode();
        if (code && isRecoveryCodeValid(*code))
            inForce = *code;
        co_return inForce;
    }
    QCoro::Task<QString> regenerateRecoveryCode(QString pw) override {
        calls << QStringLiteral("regenerateRecoveryCode");
        co_await step();
        checkPassword(pw);
        emit changed();
        QString fresh = generateRecoveryCode();
        co_return fresh;
    }
    QCoro::Task<void> disableRecovery(QString pw) override {
        calls << QStringLiteral("disableRecovery");
        co_await step();
        checkPassword(pw);
        recoveryEnabled = false;
        emit changed();
    }

private:
    // The gate comes before the failure, so a failure set while the operation is held back still
    // strikes. The exchange clears it before it is thrown, so it strikes once.
    QCoro::Task<void> step() {
        if (gate)
            co_await gate->pass();
        if (failure)
            std::rethrow_exception(std::exchange(failure, nullptr));
    }
    // Used by the recovery operations; its wording differs from that of unlockWithPassword(), so a
    // test can tell the two refusals apart.
    void checkPassword(const QString& pw) const {
        if (pw != password)
            throw VaultServiceException(QStringLiteral("Master-Passwort ist falsch."));
    }
};

}  // namespace lockmere::test
