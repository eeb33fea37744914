// Locking and the auto-lock timer.

#include "app/core/errors/Exceptions.h"
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultService.h"

namespace lockmere {

namespace {

constexpr qint64 kDefaultAutoLockMinutes = 5;
constexpr qint64 kMsPerMinute = 60'000;
// Far beyond any sensible setting; keeps minutes * 60000 inside 64 bits.
constexpr qint64 kMaxAutoLockMinutes = qint64(1) << 40;

}  // namespace

void VaultService::lockAll() {
    // Runs still on their way stop and store nothing.
    ++backgroundGeneration_;
    backgroundUnlockDone_.reset();
    for (auto& item : sessions_.takeAll())
        wipeSession(item.second);
    lockCurrentVault();
}

void VaultService::lockCurrentVault() {
    ++lockEpoch_;
    if (selection_.current()) {
        // The parked copy of the current vault goes with it, keys wiped as in lockAll.
        if (auto parked = sessions_.take(selection_.current()->id))
            wipeSession(*parked);
    }
    dropCurrentVault();
    autoLockTimer_.stop();
    setVaultState(path_ ? VaultState::locked : VaultState::uninitialized);
    emit locked(currentVaultId());
}

void VaultService::wipeCurrentKeys() {
    if (!current_)
        return;
    for (SecureBytes* key : {&current_->masterKey, current_->vaultKey ? &*current_->vaultKey : nullptr}) {
        if (key) {
            key->zeroFill();
            if (wipeObserver_)
                wipeObserver_(*key);
        }
    }
}

void VaultService::restartAutoLockTimer() {
    autoLockTimer_.stop();
    const qint64 minutes = current_ ? current_->data.settings.autoLockMinutes : kDefaultAutoLockMinutes;
    if (minutes <= 0)
        return;
    autoLockTimer_.start(std::min(minutes, kMaxAutoLockMinutes) * kMsPerMinute);
}

void VaultService::onUserActivity() {
    if (state_ == VaultState::unlocked)
        restartAutoLockTimer();
}

}  // namespace lockmere
