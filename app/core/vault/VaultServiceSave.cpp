// Saving the current vault and the changes that lead to a save.

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/VaultText.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/time/Clock.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultService.h"
#include "app/core/vault/VaultServiceSupport.h"

#include <QPointer>

#include <algorithm>

namespace lockmere {

namespace {

constexpr qsizetype kGeneratorHistoryLimit = 20;

}  // namespace

void VaultService::save() {
    if (!current_)
        throw VaultServiceException(QStringLiteral("Tresor kann nicht gespeichert werden: Nicht entsperrt."));
    VaultSession& vault = *current_;
    const QString filePath = path_.value_or(defaultVaultFilePath());
    // Nothing is replaced unseen: what another program wrote since this service read or wrote
    // the file is merged in first.
    takeInDiskChanges(vault, filePath, selection_.current() ? selection_.current()->userId : std::nullopt);
    const SecureBytes plaintext = encodePayloadUtf8(vault.data);
    // Encrypting and writing happen in one synchronous step, so two writes of one vault can never
    // interleave, whichever caller (queued entry change, settings, history) started them.
    VaultFile written = buildSavedVaultFile(plaintext, std::optional<VaultFile>(vault.file), vault.masterKey,
                                            vault.vaultKey, vault.kdf, deviceId_, Clock::nowMs());
    path_ = filePath;
    vault.path = filePath;
    writeVaultFile(filePath, written);
    // Only a file that reached the disk becomes the held one.
    vault.file = std::move(written);
    noteOnDisk(vault);
    emit saved(currentVaultId());
}

void VaultService::saveAndNotify() {
    save();
    emit changed();
}

// --- Queued entry changes ---

QCoro::Task<void> VaultService::deleteEntry(QString entryId) {
    QPointer<VaultService> self(this);
    // The operation is built outside the co_await expression: GCC 12 destroys a lambda temporary
    // inside one twice.
    QCoro::Task<void> queued = mutationQueue<void>([self, entryId]() -> QCoro::Task<void> {
        if (!self || !self->isUnlockedWithData())
            throw vaultLockedError();
        self->current_->data.entries.removeIf([&](const VaultEntry& entry) { return entry.id == entryId; });
        self->save();
        emit self->changed();
        co_return;
    });
    co_await queued;
}

QCoro::Task<VaultEntry> VaultService::addEntry(VaultEntry entry) {
    QPointer<VaultService> self(this);
    QCoro::Task<VaultEntry> queued = mutationQueue<VaultEntry>([self, entry]() -> QCoro::Task<VaultEntry> {
        if (!self || !self->isUnlockedWithData())
            throw vaultLockedError();
        self->current_->data.entries.append(entry);
        self->save();
        emit self->changed();
        co_return entry;
    });
    co_return co_await queued;
}

QCoro::Task<void> VaultService::updateEntry(VaultEntry entry) {
    QPointer<VaultService> self(this);
    QCoro::Task<void> queued = mutationQueue<void>([self, entry]() -> QCoro::Task<void> {
        if (!self || !self->isUnlockedWithData())
            throw vaultLockedError();
        QList<VaultEntry>& entries = self->current_->data.entries;
        auto it = std::find_if(entries.begin(), entries.end(), [&](const VaultEntry& e) { return e.id == entry.id; });
        if (it == entries.end())
            throw VaultServiceException(QStringLiteral("Eintrag nicht gefunden: ") + entry.id, ErrorKind::notFound);
        *it = entry;
        self->save();
        emit self->changed();
        co_return;
    });
    co_await queued;
}

QCoro::Task<int> VaultService::addEntries(QList<VaultEntry> entries) {
    QPointer<VaultService> self(this);
    // The list is handed on, not copied: the operation holds the only reference, so the
    // entries move into the vault's list one by one instead of being copied.
    QCoro::Task<int> queued = mutationQueue<int>([self, entries = std::move(entries)]() mutable -> QCoro::Task<int> {
        if (!self || !self->isUnlockedWithData())
            throw vaultLockedError();
        if (entries.isEmpty())
            co_return 0;
        const qsizetype count = entries.size();
        QList<VaultEntry>& held = self->current_->data.entries;
        const qsizetype before = held.size();
        if (before < count) {
            // The larger list takes the smaller one in and grows in place; the held entries then
            // rotate to the front. Moving 100,000 imported entries into fresh memory costs more.
            entries.append(std::move(held));
            std::rotate(entries.begin(), entries.begin() + count, entries.end());
            held = std::move(entries);
        } else {
            held.append(std::move(entries));
        }
        try {
            self->save();
        } catch (...) {
            // An import that could not be stored is not kept either: nothing was imported.
            held.erase(held.begin() + before, held.end());
            throw;
        }
        emit self->changed();
        co_return static_cast<int>(count);
    });
    co_return co_await queued;
}

QCoro::Task<void> VaultService::restoreEntry(QString vaultId, VaultEntry entry) {
    QPointer<VaultService> self(this);
    QCoro::Task<void> queued = mutationQueue<void>([self, vaultId, entry]() -> QCoro::Task<void> {
        if (!self || !self->isUnlockedWithData())
            throw vaultLockedError();
        if (!self->isCurrentVault(vaultId))
            throw VaultServiceException(QStringLiteral("Der Tresor des Eintrags ist nicht mehr geöffnet."));
        self->current_->data.entries.append(entry);
        self->save();
        emit self->changed();
        co_return;
    });
    co_await queued;
}

QCoro::Task<void> VaultService::setCategories(QStringList categories) {
    QPointer<VaultService> self(this);
    QCoro::Task<void> queued = mutationQueue<void>([self, categories]() -> QCoro::Task<void> {
        if (!self || !self->isUnlockedWithData())
            throw vaultLockedError();
        self->current_->data.categories = categories;
        self->save();
        emit self->changed();
        co_return;
    });
    co_await queued;
}

QCoro::Task<void> VaultService::setDefaultGenerator(QString vaultId, GeneratorConfig config) {
    QPointer<VaultService> self(this);
    QCoro::Task<void> queued = mutationQueue<void>([self, vaultId, config]() -> QCoro::Task<void> {
        if (self && self->isUnlockedWithData() && self->isCurrentVault(vaultId))
            self->current_->data.settings.defaultGenerator = config;
        co_return;
    });
    co_await queued;
}

// --- Unqueued changes ---

void VaultService::updateSettings(const VaultSettings& settings) {
    if (!isUnlockedWithData())
        throw vaultLockedError();
    current_->data.settings = settings;
    save();
    restartAutoLockTimer();
    emit changed();
}

void VaultService::addGeneratorHistory(const GeneratorHistoryItem& item) {
    if (!isUnlockedWithData())
        throw vaultLockedError();
    if (item.password.isEmpty())
        return;
    QList<GeneratorHistoryItem>& history = current_->data.settings.generatorHistory;
    history.prepend(item);
    while (history.size() > kGeneratorHistoryLimit)
        history.removeLast();
    save();
    emit changed();
}

void VaultService::clearGeneratorHistory() {
    if (!isUnlockedWithData())
        throw vaultLockedError();
    if (current_->data.settings.generatorHistory.isEmpty())
        return;
    current_->data.settings.generatorHistory.clear();
    save();
    emit changed();
}

}  // namespace lockmere
