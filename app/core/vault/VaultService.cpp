/*
 * Starts the service, chooses the current vault and controls how open vaults and their keys are
 * installed and wiped. Start-up goes from initialize() to selectInitialVault(), which settles the
 * path and the state without opening the vault. An opened vault comes in through
 * installCurrentVault(), which first wipes what it replaces. Dropped sessions pass through
 * wipeSession(), so entry secrets and both keys are cleared before the memory is released.
 */
#include "app/core/vault/VaultService.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/model/Uuid.h"
#include "app/core/storage/TemporaryFiles.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/EntrySecrets.h"
#include "app/core/vault/SessionPayload.h"
#include "app/core/vault/VaultLog.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"

#include <QPointer>

#include <algorithm>

namespace lockmere {

namespace {
const QString kLastActiveVaultKey = QStringLiteral("lockmere_last_active_vault_id");
}

VaultService::VaultService(QObject* parent)
    : VaultEvents(parent), deviceId_(newUuidV4()), deriver_(defaultKeyDeriver()) {
    connect(&autoLockTimer_, &AutoLockTimer::expired, this, [this] {
        if (state_ == VaultState::unlocked)
            lockAll();
    });
}

VaultService::~VaultService() {
    // Cleared first so that the wipes below do not call a test hook whose captured objects may
    // already be gone.
    wipeObserver_ = nullptr;
    // Runs still waiting for a derivation find themselves stale and store nothing.
    ++backgroundGeneration_;
    ++lockEpoch_;
    for (auto& item : sessions_.takeAll())
        wipeSession(item.second);
    dropCurrentVault();
}

void VaultService::setVaultState(VaultState state) {
    state_ = state;
    errorText_.reset();
    emit changed();
    // The session has to be installed before this is called with `unlocked`; without one, only
    // changed() is emitted.
    if (state == VaultState::unlocked && current_)
        emit unlocked(currentVaultId());
}

void VaultService::setVaultError(const QString& text) {
    state_ = VaultState::error;
    errorText_ = text;
    emit changed();
}

QCoro::Task<void> VaultService::initialize() {
    // The service can be destroyed while the registry loads, so this guard is checked after the
    // wait before any member is touched.
    QPointer<VaultService> self(this);
    // A process that died mid-write may have left plaintext (an export) or a half-written file.
    removeLeftoverTemporaryFiles();
    QList<VaultRecord> loaded = co_await VaultRegistry::load();
    if (!self)
        co_return;
    selection_.setRecords(std::move(loaded));
    // A vault that is already current is kept; the stored id counts only when there is none.
    if (!selection_.records().isEmpty() && !selection_.current()) {
        try {
            // An id the registry does not list gives no record and so selects nothing;
            // selectInitialVault() then takes the default or first row. An unreadable preference
            // ends the same way.
            if (const auto lastId = Platform::preferences().string(kLastActiveVaultKey))
                selection_.select(findRecord(*lastId));
        } catch (const std::exception& e) {
            qCDebug(lcVaultService).noquote()
                << "initialize: last active vault not readable:" << lockmere::errorText(e);
        }
    }
    selectInitialVault();
}

bool VaultService::selectInitialVault() {
    const QList<VaultRecord>& records = selection_.records();
    if (!records.isEmpty() && !selection_.current()) {
        auto it = std::find_if(records.begin(), records.end(), [](const VaultRecord& r) { return r.isDefault; });
        selection_.select(it != records.end() ? *it : records.first());
    }
    try {
        // Without a current record, as with an empty registry, the default path is used. path_ is
        // assigned before the existence check, so it stays known when that check throws.
        path_ = selection_.current() ? vaultFilePath(selection_.current()->id) : defaultVaultFilePath();
        const bool exists = vaultFileExists(*path_);
        setVaultState(exists ? VaultState::locked : VaultState::uninitialized);
        return exists;
    } catch (const std::exception& e) {
        // Not `uninitialized`: that state offers the setup wizard, which would write a new
        // default vault over the one that could not be checked.
        qCWarning(lcVaultService).noquote()
            << "selectInitialVault: vault file not checkable:" << lockmere::errorText(e);
        setVaultError(QStringLiteral("Tresor konnte nicht geöffnet werden."));
        return false;
    }
}

std::optional<VaultRecord> VaultService::findRecord(const QString& id) const { return selection_.find(id); }

QString VaultService::currentVaultId() const {
    return selection_.current() ? selection_.current()->id : QString::fromLatin1(kDefaultVaultId);
}

bool VaultService::isCurrentVault(const QString& vaultId) const {
    return selection_.current() ? selection_.current()->id == vaultId : path_ == vaultId;
}

void VaultService::rememberLastActiveVault(const QString& vaultId) {
    try {
        Platform::preferences().setValue(kLastActiveVaultKey, vaultId);
    } catch (const std::exception& e) {
        // Losing this value only affects which vault the next start selects, so the failure is
        // logged and does not reach the caller.
        logFailure(lcVaultService(), QStringLiteral("Storing the last active vault"), e);
    }
}

std::optional<QString> VaultService::currentVaultFileJson() const {
    if (!current_)
        return std::nullopt;
    return sessionFileText(*current_);
}

std::optional<SecureBytes> VaultService::masterKeyCopy() const {
    if (!current_)
        return std::nullopt;
    return current_->masterKey.clone();
}

VaultKeyMap VaultService::unlockedVaultKeys() const {
    VaultKeyMap keys;
    // The map is keyed by vault id, so an open vault without a record contributes no key here.
    if (selection_.current() && isUnlockedWithData())
        keys.insert_or_assign(selection_.current()->id, current_->masterKey.clone());
    for (const auto& [id, session] : sessions_)
        keys.insert_or_assign(id, session.masterKey.clone());
    return keys;
}

void VaultService::zeroFillAndDrop(SecureBytes& key) {
    // The order matters: the observer has to see the zeroed bytes while the buffer still has its
    // length, which clear() then takes away.
    key.zeroFill();
    if (wipeObserver_)
        wipeObserver_(key);
    key.clear();
}

void VaultService::zeroFillAndDrop(std::optional<SecureBytes>& key) {
    // An absent key is not reported to the observer.
    if (key)
        zeroFillAndDrop(*key);
    key.reset();
}

void VaultService::wipeSession(VaultSession& session) {
    wipeEntrySecrets(session.data);
    zeroFillAndDrop(session.masterKey);
    zeroFillAndDrop(session.vaultKey);
}

void VaultService::installCurrentVault(VaultSession session) {
    // The previous vault is wiped before the new one moves in. The parked copy is looked up under
    // the selected record's id, so the new record has to be selected before this call; otherwise
    // the old vault's id is searched and a stale session of the new one stays parked.
    dropCurrentVault();
    if (selection_.current()) {
        if (auto stale = sessions_.take(selection_.current()->id))
            wipeSession(*stale);
    }
    current_ = std::make_unique<VaultSession>(std::move(session));
}

void VaultService::setCurrentDataForTesting(std::optional<VaultData> data) {
    if (!data) {
        dropCurrentVault();
        return;
    }
    // Going through the normal install wipes an earlier vault here too; the master key is an empty
    // buffer and the vault key is absent.
    installCurrentVault(VaultSession{std::move(*data), VaultFile(), SecureBytes(), std::nullopt, std::nullopt,
                                     path_.value_or(QString())});
}

void VaultService::dropCurrentVault() {
    if (!current_)
        return;
    // Wiping has to come before reset(), which destroys the session and leaves nothing to
    // overwrite.
    wipeSession(*current_);
    current_.reset();
}

void VaultService::wipeOpened(OpenedVault& opened) {
    zeroFillAndDrop(opened.masterKey);
    zeroFillAndDrop(opened.vaultKey);
    // The payload text is wiped along with the keys because it holds the vault's contents in
    // readable form.
    wipe(opened.payloadJson);
}

}  // namespace lockmere
