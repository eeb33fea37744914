/*
 * Checks how the vault service lets go of opened vaults: which key buffers are wiped, what
 * survives each kind of lock, and when the inactivity timer fires. The fixture installs two vaults
 * sealed under separate passwords and opens both with ready-made keys, "a" as the current vault
 * and "b" as a background session. A wipe observer then notes the buffers cleared by a lock, and
 * manual timers let the auto-lock test pass weeks of time without waiting. Tests that count wipes
 * must attach the observer after the unlock and before the lock.
 */
#include "app/platform/fakes/ManualTimers.h"
#include "tests/core/vault/VaultFixtures.h"

#include <chrono>
#include <limits>

using namespace lockmere;
using namespace lockmere::test;
using namespace std::chrono_literals;

class VaultServiceLock : public VaultServiceTest {
protected:
    // Two vaults with their own keys: "a" current, "b" opened in the background.
    void unlockTwo() {
        // The parameters stay in fields because the keys derived below must use the same ones that
        // sealed the files; a fresh set would give keys that open nothing.
        kdfA = minimumKdf();
        kdfB = minimumKdf();
        installVaults({{makeRecord("a", true), personalFile("pa", dataWithTitles({"A"}), kdfA)},
                       {makeRecord("b"), personalFile("pb", dataWithTitles({"B"}), kdfB)}});
        runTask(service->initialize());
        VaultKeyMap keys;
        keys.emplace("a", deriveKeyNow("pa", kdfA));
        keys.emplace("b", deriveKeyNow("pb", kdfB));
        runTask(service->unlockWithStoredKeys(keys));
        // The unlock task can end before the background vaults are open, so the session list is
        // checked only after this wait.
        runTask(service->waitForBackgroundUnlock());
        ASSERT_TRUE(service->isUnlockedWithData());
        // Only "b" is listed: the current vault is held outside the sessions, which is why later
        // tests count its keys separately.
        ASSERT_EQ(service->sessions().ids(), QStringList({"b"}));
    }

    void observeWipes() {
        service->setKeyWipeObserverForTesting(
            [this](const SecureBytes& key) { wiped.emplace_back(key.data(), key.size() == 32 && key.isAllZero()); });
    }
    // Buffers are matched by address, and the first record for an address decides. An address that
    // was not observed gives false, so a key that was skipped fails the test just like one that
    // was not zeroed.
    bool wasWipedToZero(const unsigned char* buffer) const {
        for (const auto& [address, zero] : wiped) {
            if (address == buffer)
                return zero;
        }
        return false;
    }

    KdfParams kdfA;
    KdfParams kdfB;
    std::vector<std::pair<const unsigned char*, bool>> wiped;
};

TEST_F(VaultServiceLock, EverySessionBufferIsZeroAfterLockAll) {
    unlockTwo();
    observeWipes();
    const VaultSession& session = *service->sessions().find("b");
    // The addresses are taken now because the lock removes the session and leaves the reference
    // dangling. Afterwards they are only compared, not read through.
    const std::vector<const unsigned char*> buffers = {session.masterKey.data(), session.vaultKey->data()};

    service->lockAll();
    for (const unsigned char* buffer : buffers)
        EXPECT_TRUE(wasWipedToZero(buffer));
    EXPECT_EQ(wiped.size(), 4u);  // the session's two keys and the current vault's two
    for (const auto& entry : wiped)
        EXPECT_TRUE(entry.second);
    EXPECT_TRUE(service->sessions().isEmpty());
    EXPECT_EQ(service->state(), VaultState::locked);
    EXPECT_FALSE(service->masterKeyCopy().has_value());
    EXPECT_EQ(service->data(), nullptr);
    EXPECT_EQ(service->file(), nullptr);
    EXPECT_FALSE(service->autoLockTimer().isActive());
}

TEST_F(VaultServiceLock, LockCurrentVaultKeepsOtherSessionsAndAnOpenedVaultReplacesItsParkedCopy) {
    unlockTwo();
    service->lockCurrentVault();
    EXPECT_EQ(service->state(), VaultState::locked);
    EXPECT_EQ(service->currentRecord()->id, "a");
    ASSERT_EQ(service->sessions().ids(), QStringList({"b"}));  // stays until the next lockAll

    // "b" opens by password and becomes current: the freshly opened vault replaces its parked
    // background copy, whose keys are wiped.
    observeWipes();
    const VaultSession& parked = *service->sessions().find("b");
    const std::vector<const unsigned char*> buffers = {parked.masterKey.data(), parked.vaultKey->data()};
    runTask(service->unlockWithPassword("pb"));
    ASSERT_EQ(service->currentRecord()->id, "b");
    EXPECT_FALSE(service->sessions().contains("b"));
    for (const unsigned char* buffer : buffers)
        EXPECT_TRUE(wasWipedToZero(buffer));

    // Drops the wipes of the replaced copy, so the count below covers this lock alone.
    wiped.clear();
    service->lockCurrentVault();
    EXPECT_TRUE(service->sessions().isEmpty());
    EXPECT_EQ(wiped.size(), 2u);  // the current vault's master and vault key
    for (const auto& entry : wiped)
        EXPECT_TRUE(entry.second);
}

TEST_F(VaultServiceLock, AutoLockFollowsTheVaultSetting) {
    ManualTimers timers;
    // Swapped in before the unlock, since the unlock starts the timer and it has to run on the
    // manual clock from the beginning.
    service->autoLockTimer().useTimers(timers);
    unlockTwo();
    AutoLockTimer& timer = service->autoLockTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.intervalMs(), 5 * 60'000);

    // Activity restarts the timer from its full length.
    timers.advance(30s);
    EXPECT_EQ(timer.remainingMs(), 5 * 60'000 - 30'000);
    service->onUserActivity();
    EXPECT_EQ(timer.remainingMs(), 5 * 60'000);

    // 0 minutes: no timer, and activity starts none.
    VaultSettings off = service->data()->settings;
    off.autoLockMinutes = 0;
    service->updateSettings(off);
    EXPECT_FALSE(timer.isActive());
    service->onUserActivity();
    EXPECT_FALSE(timer.isActive());

    // A setting far beyond the 32-bit millisecond range neither overflows nor fires early.
    VaultSettings longOne = service->data()->settings;
    longOne.autoLockMinutes = 40'000;
    service->updateSettings(longOne);
    EXPECT_TRUE(timer.isActive());
    const qint64 interval = qint64(40'000) * 60'000;
    EXPECT_EQ(timer.intervalMs(), interval);
    EXPECT_EQ(timer.remainingMs(), interval);
    // Goes one minute past the largest int: 2,147,543,647 of the 2,400,000,000 ms have passed,
    // which leaves 252,456,353. A length cut to 32 bits, or a wait capped there and taken for the
    // end, would show here.
    timers.advance(std::chrono::milliseconds(std::numeric_limits<int>::max()) + 1min);
    EXPECT_TRUE(service->isUnlockedWithData());
    EXPECT_EQ(timer.remainingMs(), interval - std::numeric_limits<int>::max() - 60'000);
    // Stops one millisecond short of the end, so the next step pins the exact moment of the lock.
    timers.advance(std::chrono::milliseconds(timer.remainingMs() - 1));
    EXPECT_TRUE(service->isUnlockedWithData());
    timers.advance(1ms);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(service->state(), VaultState::locked) << "the full length has passed";
}

TEST_F(VaultServiceLock, TheTimerLocksEverythingOnlyWhileUnlocked) {
    unlockTwo();
    // Fired while the state is not `unlocked` (a switch to a locked vault keeps the timer): nothing happens.
    service->setVaultState(VaultState::locked);
    emit service->autoLockTimer().expired();
    EXPECT_NE(service->data(), nullptr);
    EXPECT_EQ(service->sessions().size(), 1u);

    service->setVaultState(VaultState::unlocked);
    emit service->autoLockTimer().expired();
    EXPECT_EQ(service->state(), VaultState::locked);
    EXPECT_EQ(service->data(), nullptr);
    EXPECT_TRUE(service->sessions().isEmpty());

    // Activity while locked starts nothing.
    service->onUserActivity();
    EXPECT_FALSE(service->autoLockTimer().isActive());
}

TEST_F(VaultServiceLock, LockingWithoutAKnownPathLeavesTheServiceUninitialized) {
    // Nothing was initialized here, so there is no vault to be locked, and the state must not
    // claim one.
    service->lockAll();
    EXPECT_EQ(service->state(), VaultState::uninitialized);
}
