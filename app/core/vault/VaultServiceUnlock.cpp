// Opening and unlocking vaults: the current one in the foreground, the others in the background.

#include "app/core/async/Detached.h"
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/time/Clock.h"
#include "app/core/vault/FirmKeys.h"
#include "app/core/vault/HeapTrim.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultService.h"
#include "app/core/vault/VaultServiceSupport.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"

#include <QPointer>

#include <qcorotimer.h>

#include <chrono>
#include <exception>

namespace lockmere {

using vault_support::boolText;

namespace {

// The exception and the screen share this text, so whichever of the two a caller shows reads the
// same.
const QString kWrongPasswordText = QStringLiteral("Falsches Master-Passwort.");
const QString kInvalidStoredKeyText = QStringLiteral("Gespeicherter Schlüssel ist ungültig.");

// An `exception_ptr` cannot be asked for its type, so the failure is thrown again and sorted by
// the handlers. `failure` must not be null, because rethrowing a null pointer is undefined.
bool isCryptoFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const VaultCryptoException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// --- Foreground ---

QCoro::Task<void> VaultService::openVault(QString password, std::optional<QString> memberUserId) {
    // Takes the epoch as it stands now, so only a lock that comes after this call can stop the
    // opening.
    co_await openVaultIn(std::move(password), std::move(memberUserId), lockEpoch_);
}

// The epoch comes from the caller so that several attempts can share one. In `unlockWithPassword`
// a lock between two attempts makes the next call throw here, before it drops or opens anything.
QCoro::Task<void> VaultService::openVaultIn(QString password, std::optional<QString> memberUserId, quint64 epoch) {
    // The service can be destroyed while the key derivation is awaited. After that wait no member
    // may be touched until this pointer has been checked.
    QPointer<VaultService> self(this);
    if (epoch != lockEpoch_)
        throw vaultLockedError();
    // The vault held so far goes now; the one opened here takes its place.
    dropCurrentVault();
    setVaultState(VaultState::loading);

    std::optional<OpenedVault> opened;
    std::optional<VaultFile> openedFile;
    QString filePath;
    std::exception_ptr failure;
    try {
        // Without a chosen path the default file is used. The result is stored in `path_`, so
        // later code works on the same file that was opened here.
        filePath = path_.value_or(defaultVaultFilePath());
        path_ = filePath;
        std::optional<VaultFile> read = readVaultFile(filePath);
        if (!read)
            throw VaultServiceException(QStringLiteral("Keine Tresor-Datei gefunden."), ErrorKind::notFound);
        // A copy, because the original is moved into the derivation call, while `adoptOpenedVault`
        // still needs the file for its migration check and for the session.
        openedFile = *read;
        opened =
            co_await openFileWithPassword(deriver_, std::move(*read), password, memberUserId, OpenVariant::foreground);
    } catch (...) {
        // Only kept for now: handling it changes members, which has to wait until the service is
        // known to exist and the epoch is known to be unchanged.
        failure = std::current_exception();
    }
    // Has to come before the epoch test, which already reads a member.
    if (!self)
        throw vaultLockedError();
    if (epoch != lockEpoch_) {
        // A lock came while the key was being derived: the vault stays locked.
        if (opened)
            wipeOpened(*opened);
        throw vaultLockedError();
    }
    if (!failure) {
        try {
            // Taking over the vault can fail too, for example when the migrated file cannot be
            // written. Such a failure goes through the same clean-up as a failed opening.
            adoptOpenedVault(std::move(*opened), std::move(*openedFile), filePath);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        if (opened)
            wipeOpened(*opened);
        dropCurrentVault();
        // Only a crypto failure is reported as a wrong password. A missing file, for example, sets
        // the general error text below, while the caller still receives the original exception
        // with `ErrorKind::notFound`.
        if (isCryptoFailure(failure)) {
            setVaultError(kWrongPasswordText);
            throw VaultServiceException(kWrongPasswordText, ErrorKind::wrongPassword);
        }
        setVaultError(QStringLiteral("Tresor konnte nicht geöffnet werden."));
        std::rethrow_exception(failure);
    }
    // Set only once the session is installed, so that the unlocked state is not announced without
    // a vault behind it.
    setVaultState(VaultState::unlocked);
    restartAutoLockTimer();
}

// Turns a decrypted vault into the current session, for the password and the stored key path
// alike. The order matters: migration needs the payload text and the master key, so it runs before
// the text is wiped and the key is moved into the session.
void VaultService::adoptOpenedVault(OpenedVault opened, VaultFile file, const QString& filePath) {
    if (opened.discoveredMemberId && selection_.current())
        recordDiscoveredMember(selection_.current()->id, *opened.discoveredMemberId);
    // Only a personal file without a wrapped key is migrated, and only when the derivation
    // parameters are known, since the new file has to carry them for the next password unlock. A
    // file that already has a wrapped key skips this block and keeps its keys.
    if (opened.kdf && !file.hasWrappedKey() && !file.isSharedForm()) {
        auto migrated = migrateToWrappedKey(opened.masterKey, filePath, opened.payloadJson, *opened.kdf, file);
        if (migrated) {
            file = std::move(migrated->first);
            // The old key is zeroed before the new one takes its place, as the assignment alone
            // would not promise to clear the old bytes.
            zeroFillAndDrop(opened.vaultKey);
            opened.vaultKey = std::move(migrated->second);
        }
    }
    wipe(opened.payloadJson);
    VaultSession session{std::move(opened.data),     std::move(file), std::move(opened.masterKey),
                         std::move(opened.vaultKey), opened.kdf,      filePath};
    // Has to follow a possible migration: it notes the file as it is on disk now, and later saves
    // compare against that to detect changes by other programs.
    noteOnDisk(session);
    // Moving out of an `std::optional` leaves it engaged with a moved-from value; the reset makes
    // it truly empty.
    opened.vaultKey.reset();
    installCurrentVault(std::move(session));
    releaseFreeHeap();
}

QCoro::Task<void> VaultService::openWithKey(const SecureBytes& key, std::optional<QString> memberUserId) {
    // Nothing here waits, so the caller's buffer is read (and copied) before this returns.
    openWithKeyIn(key, memberUserId);
    // As this is a coroutine, an exception from `openWithKeyIn` reaches the caller when the task
    // is awaited, not at the call itself.
    co_return;
}

// The counterpart of `openVaultIn` for a ready key. It has no waiting point, so it needs neither
// an epoch nor a check that the service still exists.
void VaultService::openWithKeyIn(const SecureBytes& key, const std::optional<QString>& memberUserId) {
    dropCurrentVault();
    setVaultState(VaultState::loading);
    std::optional<OpenedVault> opened;
    try {
        const QString filePath = path_.value_or(defaultVaultFilePath());
        path_ = filePath;
        std::optional<VaultFile> read = readVaultFile(filePath);
        if (!read)
            throw VaultServiceException(QStringLiteral("Keine Tresor-Datei gefunden."), ErrorKind::notFound);
        opened = openFileWithKey(*read, key, memberUserId);
        adoptOpenedVault(std::move(*opened), std::move(*read), filePath);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (opened)
            wipeOpened(*opened);
        dropCurrentVault();
        // The text for the screen asks for the master password as the way forward, while the
        // exception carries the shorter text without that request.
        if (isCryptoFailure(failure)) {
            setVaultError(QStringLiteral("Gespeicherter Schlüssel ist ungültig. Bitte Master-Passwort eingeben."));
            throw VaultServiceException(kInvalidStoredKeyText, ErrorKind::wrongPassword);
        }
        setVaultError(QStringLiteral("Entsperrung fehlgeschlagen."));
        throw;
    }
    setVaultState(VaultState::unlocked);
    restartAutoLockTimer();
}

// Tries the selected vault first, then the others in registry order, and the first that opens
// becomes current. With A selected and a password that fits only C, A fails, B fails, C opens and
// is remembered as the last active vault. If none opens, the first failure is the one reported.
QCoro::Task<void> VaultService::unlockWithPassword(QString password) {
    QPointer<VaultService> self(this);
    const quint64 epoch = lockEpoch_;
    const std::optional<VaultRecord> first = selection_.currentRecord();
    const std::optional<QString> firstPath = path_;
    std::exception_ptr firstFailure;
    // Arguments of awaited calls are plain variables: GCC 12 destroys some temporaries of a
    // co_await expression (conditionals, converted lambdas) twice.
    const std::optional<QString> firstUserId = first ? first->userId : std::nullopt;
    try {
        co_await openVaultIn(password, firstUserId, epoch);
    } catch (...) {
        firstFailure = std::current_exception();
    }
    if (!self)
        throw vaultLockedError();
    if (firstFailure) {
        // Other vaults are tried only when the registry lists at least two and no lock has come
        // since the start.
        if (selection_.records().size() < 2 || epoch != lockEpoch_)
            std::rethrow_exception(firstFailure);
        // Saved now because each further attempt can overwrite the error text, and the one
        // belonging to the first vault has to be shown again if all fail.
        const std::optional<QString> firstErrorText = errorText_;
        bool opened = false;
        // A copy, because the loop waits inside its body and the selection's records can be
        // replaced during that time.
        const QList<VaultRecord> candidates = selection_.records();
        for (const VaultRecord& record : candidates) {
            if (first && record.id == first->id)
                continue;
            try {
                // Path and selection are set before the attempt: `openVaultIn` reads `path_`, and
                // a discovered member id is recorded for the selected record.
                path_ = vaultFilePath(record.id);
                selection_.select(record);
                co_await openVaultIn(password, record.userId, epoch);
                opened = true;
            } catch (...) {
            }
            if (!self)
                throw vaultLockedError();
            if (opened) {
                rememberLastActiveVault(record.id);
                break;
            }
            // A lock also ends up in the empty handler above, as an ordinary failed attempt. This
            // test tells the two apart and stops the search.
            if (epoch != lockEpoch_)
                break;
        }
        if (!opened) {
            // Back to the vault tried first, so that the unlock screen shows it with its error.
            selection_.select(first);
            path_ = firstPath;
            if (epoch != lockEpoch_)
                throw vaultLockedError();
            if (firstErrorText)
                setVaultError(*firstErrorText);
            std::rethrow_exception(firstFailure);
        }
    }
    // Started last, when the current vault is settled, so that the background run can skip it.
    startBackgroundUnlock(std::move(password));
}

// Keys are tried in a fixed order: for a firm vault the firm key read here, then the caller's key
// for the selected vault, then the keys of other vaults. If none works, the caller gets one fixed
// error, and the reason for each failed attempt is only logged.
QCoro::Task<void> VaultService::unlockWithStoredKeys(const VaultKeyMap& callerKeys) {
    // The service's own copy, taken before the first wait; the caller wipes its map afterwards.
    VaultKeyMap keys = cloneKeys(callerKeys);
    QPointer<VaultService> self(this);
    const quint64 epoch = lockEpoch_;
    const std::optional<VaultRecord> first = selection_.currentRecord();
    const std::optional<QString> firstPath = path_;
    bool opened = false;

    if (selection_.current()) {
        // A copy, because opening can update the selected record with a discovered member id while
        // this block still uses its id and user id.
        const VaultRecord current = *selection_.current();
        if (current.isFirmVault) {
            // This is the one wait in the method, so the service and the epoch are checked only
            // here. Everything after it runs in one go.
            std::optional<SecureBytes> firmKey = co_await readFirmKey(current.id);
            if (!self || epoch != lockEpoch_)
                throw vaultLockedError();
            if (firmKey) {
                try {
                    openWithKeyIn(*firmKey, std::nullopt);
                    opened = true;
                } catch (const std::exception& e) {
                    qCDebug(lcVaultService).noquote()
                        << "unlockWithStoredKeys: firm key failed:" << lockmere::errorText(e);
                }
                zeroFillAndDrop(firmKey);
            }
        }
        // Also reached by a firm vault whose firm key was absent or did not open it; the caller's
        // map may still hold a usable key.
        if (!opened) {
            if (auto it = keys.find(current.id); it != keys.end()) {
                try {
                    openWithKeyIn(it->second, current.userId);
                    opened = true;
                } catch (const std::exception& e) {
                    qCDebug(lcVaultService).noquote()
                        << "unlockWithStoredKeys: current vault failed:" << lockmere::errorText(e);
                }
            }
        }
    }
    if (!opened) {
        // Goes by the order of the key map, not of the registry. A key whose vault has no registry
        // record is passed over.
        for (const auto& [id, key] : keys) {
            if (first && id == first->id)
                continue;
            const std::optional<VaultRecord> record = findRecord(id);
            if (!record)
                continue;
            try {
                path_ = vaultFilePath(record->id);
                selection_.select(record);
                openWithKeyIn(key, record->userId);
                opened = true;
            } catch (const std::exception& e) {
                qCDebug(lcVaultService).noquote() << "unlockWithStoredKeys: vault failed:" << lockmere::errorText(e);
            }
            if (opened) {
                rememberLastActiveVault(record->id);
                break;
            }
        }
    }
    if (!opened) {
        // Selection and path go back together; otherwise the next unlock would read the file of
        // the last vault tried.
        selection_.select(first);
        path_ = firstPath;
        throw VaultServiceException(kInvalidStoredKeyText, ErrorKind::wrongPassword);
    }
    // The id of the vault just opened is passed along, so the run leaves it out even if another
    // vault has been selected by the time its turn comes.
    startBackgroundUnlockWithStoredKeys(
        std::move(keys), selection_.current() ? std::optional<QString>(selection_.current()->id) : std::nullopt);
}

QCoro::Task<void> VaultService::waitForBackgroundUnlock() {
    // The local pointer keeps the signal alive during the wait, since the member can be reset or
    // replaced by a newer run. Only the run that was active at the call is waited for.
    if (std::shared_ptr<Completion> done = backgroundUnlockDone_)
        co_await *done;
}

std::optional<std::pair<VaultFile, SecureBytes>> VaultService::migrateToWrappedKey(const SecureBytes& masterKey,
                                                                                   const QString& path,
                                                                                   const QString& payloadJson,
                                                                                   const KdfParams& kdf,
                                                                                   const VaultFile& file) {
    // An empty result means that nothing was written and the caller keeps its file and key.
    if (file.hasWrappedKey() || file.isSharedForm())
        return std::nullopt;
    // The payload gets a fresh random key, which is stored wrapped under the unchanged master key.
    // The same password and derivation parameters therefore still open the vault.
    SecureBytes vaultKey = randomBytes32();
    VaultFile migrated = buildWrappedVaultFile(payloadJson, vaultKey, masterKey, kdf, deviceId_, Clock::nowMs());
    // Written before anything is returned: if the write throws, the caller never sees a key that
    // does not match the file on disk.
    writeVaultFile(path, migrated);
    return std::make_pair(std::move(migrated), std::move(vaultKey));
}

void VaultService::recordDiscoveredMember(const QString& recordId, const QString& memberId) {
    std::optional<VaultRecord> record = findRecord(recordId);
    // Only fills in a missing member id; one that is already recorded is not replaced.
    if (!record || record->userId)
        return;
    record->userId = memberId;
    selection_.update(*record);
    // The selection is already up to date, so the registry write runs detached and the unlock does
    // not wait for it.
    runDetached(VaultRegistry::update(*record), QStringLiteral("VaultService: record member id"));
}

// --- Background ---

void VaultService::startBackgroundUnlock(QString password) {
    // Raising the generation retires an earlier run. If run 4 is still working when this makes the
    // value 5, run 4 finds 4 != 5 at its next check and stops.
    const quint64 generation = ++backgroundGeneration_;
    // Each run gets its own signal, so a retired run that ends late cannot report the newer one as
    // finished.
    backgroundUnlockDone_ = std::make_shared<Completion>();
    runDetached(backgroundUnlock(std::move(password), generation, backgroundUnlockDone_),
                QStringLiteral("VaultService: background unlock"));
}

void VaultService::startBackgroundUnlockWithStoredKeys(VaultKeyMap keys, std::optional<QString> skipId) {
    const quint64 generation = ++backgroundGeneration_;
    backgroundUnlockDone_ = std::make_shared<Completion>();
    runDetached(backgroundUnlockWithStoredKeys(std::move(keys), std::move(skipId), generation, backgroundUnlockDone_),
                QStringLiteral("VaultService: background unlock"));
}

namespace {
// Completes the run's signal however the run ends.
struct CompleteOnExit {
    // Shared ownership lets the signal outlive the service. It must not be null, as the destructor
    // uses it unchecked.
    std::shared_ptr<Completion> done;
    ~CompleteOnExit() { done->complete(); }
};
}  // namespace

QCoro::Task<void> VaultService::backgroundUnlock(QString password, quint64 generation,
                                                 std::shared_ptr<Completion> done) {
    // Declared first and so destroyed last among the locals: whoever waits is signalled only after
    // the run's work, including the final `changed()`.
    CompleteOnExit finish{std::move(done)};
    QPointer<VaultService> self(this);
    const QList<VaultRecord> records = selection_.records();
    qCDebug(lcVaultService).noquote()
        << QStringLiteral("Background unlock: starting for %1 vaults").arg(records.size());

    for (const VaultRecord& record : records) {
        if (!self)
            co_return;
        if (generation != backgroundGeneration_) {
            qCDebug(lcVaultService) << "Background unlock: stopped, superseded by a lock or a new unlock.";
            co_return;
        }
        // Vaults that are already open are left out, which saves a needless key derivation for
        // each.
        if (selection_.isCurrent(record.id) || sessions_.contains(record.id))
            continue;
        qCDebug(lcVaultService).noquote() << QStringLiteral("Background unlock: trying vault (isFirm=%1 isShared=%2)")
                                                 .arg(boolText(record.isFirmVault), boolText(record.isShared));

        QString filePath;
        std::optional<VaultFile> file;
        std::optional<OpenedVault> opened;
        // The failure is only noted here, because the error map belongs to the service, which may
        // be gone after the wait.
        std::optional<QString> failureText;
        try {
            filePath = vaultFilePath(record.id);
            file = readVaultFile(filePath);
            if (file) {
                qCDebug(lcVaultService).noquote()
                    << QStringLiteral("Background unlock: vault file loaded (v%1 shared=%2 hasKdf=%3).")
                           .arg(file->version)
                           .arg(boolText(file->shared), boolText(file->kdf.has_value()));
                opened =
                    co_await openFileWithPassword(deriver_, *file, password, record.userId, OpenVariant::background);
            }
        } catch (const std::exception& e) {
            failureText = lockmere::errorText(e);
        }
        if (!self)
            co_return;
        // A result that arrives after a lock or a new unlock is wiped instead of stored; otherwise
        // a locked vault would come back as an open session.
        if (generation != backgroundGeneration_) {
            if (opened)
                wipeOpened(*opened);
            qCDebug(lcVaultService) << "Background unlock: stopped, superseded by a lock or a new unlock.";
            co_return;
        }
        // Tested before the missing file: a read that threw leaves `file` empty as well and would
        // otherwise be reported as not found.
        if (failureText) {
            backgroundUnlockErrors_[record.id] = *failureText;
            continue;
        }
        if (!file) {
            backgroundUnlockErrors_[record.id] = QStringLiteral("Vault-Datei nicht gefunden: ") + filePath;
            continue;
        }
        try {
            // An earlier error is cleared only when the session was really stored. `switchVault`
            // shows a remaining error when the user goes to that vault.
            if (storeBackgroundSession(record, *opened, std::move(*file), filePath, generation))
                backgroundUnlockErrors_.remove(record.id);
        } catch (const std::exception& e) {
            if (opened)
                wipeOpened(*opened);
            backgroundUnlockErrors_[record.id] = lockmere::errorText(e);
        }
    }
    if (!self || generation != backgroundGeneration_)
        co_return;
    qCDebug(lcVaultService).noquote() << QStringLiteral("Background unlock done. Cached=%1, errors=%2.")
                                             .arg(sessions_.size())
                                             .arg(backgroundUnlockErrors_.size());
    emit changed();
}

QCoro::Task<void> VaultService::backgroundUnlockWithStoredKeys(VaultKeyMap keys, std::optional<QString> skipId,
                                                               quint64 generation, std::shared_ptr<Completion> done) {
    CompleteOnExit finish{std::move(done)};
    QPointer<VaultService> self(this);
    const QList<VaultRecord> records = selection_.records();

    for (const VaultRecord& record : records) {
        // One vault per turn of the event loop, so that the screen that asked for the unlock
        // stays responsive.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
        // Leaves the loop rather than the method, so that the keys are still zeroed below.
        if (generation != backgroundGeneration_)
            break;
        if ((skipId && record.id == *skipId) || selection_.isCurrent(record.id) || sessions_.contains(record.id))
            continue;
        auto key = keys.find(record.id);
        if (key == keys.end())
            continue;
        std::optional<OpenedVault> opened;
        try {
            const QString filePath = vaultFilePath(record.id);
            std::optional<VaultFile> file = readVaultFile(filePath);
            if (!file)
                continue;
            opened = openFileWithKey(*file, key->second, record.userId);
            // The result can be ignored: when the session is refused, `storeBackgroundSession` has
            // already wiped `opened`. Failures here are only logged and do not enter
            // `backgroundUnlockErrors_`.
            storeBackgroundSession(record, *opened, std::move(*file), filePath, generation);
        } catch (const std::exception& e) {
            if (opened)
                wipeOpened(*opened);
            qCDebug(lcVaultService).noquote()
                << "Background unlock with stored key skipped a vault:" << lockmere::errorText(e);
        }
    }
    // This map is the run's own copy, so clearing it affects nobody else.
    zeroFillKeys(keys);
    if (self && generation == backgroundGeneration_)
        emit changed();
}

bool VaultService::storeBackgroundSession(const VaultRecord& record, OpenedVault& opened, VaultFile file,
                                          const QString& filePath, quint64 generation) {
    // Checked again here because the vault may have been opened or selected while its key was
    // being derived. Storing it then would leave two sessions for one file.
    if (generation != backgroundGeneration_ || selection_.isCurrent(record.id) || sessions_.contains(record.id)) {
        wipeOpened(opened);
        return false;
    }
    if (opened.discoveredMemberId)
        recordDiscoveredMember(record.id, *opened.discoveredMemberId);
    // The same migration as in `adoptOpenedVault`. If it throws, nothing has been moved out of
    // `opened` yet, and the caller's handler wipes it.
    if (opened.kdf && !file.hasWrappedKey() && !file.isSharedForm()) {
        auto migrated = migrateToWrappedKey(opened.masterKey, filePath, opened.payloadJson, *opened.kdf, file);
        if (migrated) {
            file = std::move(migrated->first);
            zeroFillAndDrop(opened.vaultKey);
            opened.vaultKey = std::move(migrated->second);
        }
    }
    // The text is no longer needed once migration is done; the session keeps the decoded data
    // instead.
    wipe(opened.payloadJson);
    VaultSession session{std::move(opened.data),     std::move(file), std::move(opened.masterKey),
                         std::move(opened.vaultKey), opened.kdf,      filePath};
    // Comes after the migration's write, so that the noted state is that of the new file.
    noteOnDisk(session);
    if (auto replaced = sessions_.insertOrReplace(record.id, std::move(session)))
        wipeSession(*replaced);
    releaseFreeHeap();
    return true;
}

}  // namespace lockmere
