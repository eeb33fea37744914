/*
 * Keeps vaults in a map and runs the entry operations on the current one, so screens can be tested
 * without files or encryption. Adding, updating, deleting and restoring first wait at a gate, then
 * count the call, change the vault in memory and end in a shared save step. That step either
 * throws or counts the save and emits `changed`. Tests steer this through the public fields, which
 * must be set before the operation reaches the step that reads them.
 */
#pragma once

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/entries/source/EntrySource.h"
#include "app/ui/dialogs/AwaitSignal.h"

#include <QMap>

namespace lockmere::test {

// The vault service as the entry screens see it, in memory: several vaults of which one is
// current, saves that can be made to fail (after the change reached memory, as the real
// service does) and operations that can be held until the test releases them.
class FakeEntrySource : public EntrySource {
    Q_OBJECT
public:
    explicit FakeEntrySource(QObject* parent = nullptr) : EntrySource(parent) {
        vaults.insert(QStringLiteral("v1"), VaultData::create());
        vaults.insert(QStringLiteral("v2"), VaultData::create());
    }

    // The pointer leads into the map itself, so it shows later edits. It is null while locked or
    // when `current` names no vault.
    const VaultData* data() const override {
        if (locked || !vaults.contains(current))
            return nullptr;
        return &*vaults.constFind(current);
    }
    std::optional<QString> currentVaultId() const override {
        return locked ? std::nullopt : std::optional<QString>(current);
    }

    QCoro::Task<VaultEntry> addEntry(VaultEntry entry) override {
        // The wait comes before the count and the lock check: a held call isn't counted yet, and
        // locking or switching vaults meanwhile affects it once released.
        co_await gate();
        ++adds;
        VaultData& vault = unlockedData();
        vault.entries.append(entry);
        saveAndNotify();
        co_return entry;
    }
    QCoro::Task<void> updateEntry(VaultEntry entry) override {
        co_await gate();
        ++updates;
        VaultData& vault = unlockedData();
        auto it = std::find_if(vault.entries.begin(), vault.entries.end(),
                               [&](const VaultEntry& e) { return e.id == entry.id; });
        // An unknown id throws after the call was counted but before anything is changed or saved.
        if (it == vault.entries.end())
            throw VaultServiceException(QStringLiteral("Eintrag nicht gefunden: ") + entry.id);
        *it = entry;
        saveAndNotify();
    }
    QCoro::Task<void> deleteEntry(QString entryId) override {
        co_await gate();
        ++deletes;
        // An id that matches nothing is no error here; the save and the signal still follow.
        unlockedData().entries.removeIf([&](const VaultEntry& e) { return e.id == entryId; });
        saveAndNotify();
    }
    QCoro::Task<void> restoreEntry(QString vaultId, VaultEntry entry) override {
        co_await gate();
        ++restores;
        // Compared after the wait, so a vault switch during a held restore is refused instead of
        // putting the entry into the wrong vault.
        if (vaultId != current)
            throw VaultServiceException(QStringLiteral("Der Tresor des Eintrags ist nicht mehr geöffnet."));
        unlockedData().entries.append(entry);
        saveAndNotify();
    }
    QCoro::Task<void> saveCategories(QStringList categories) override {
        // Category saves don't pass the gate, so holdOperations can't delay them.
        unlockedData().categories = categories;
        saveAndNotify();
        co_return;
    }
    void saveAndNotify() {
        // Called for its exception alone: a locked vault must fail before a planned failure is
        // used up.
        unlockedData();
        // Counts down per save: with 1, the next save throws without emitting `changed` and the
        // one after it succeeds.
        if (failSaves > 0) {
            --failSaves;
            throw LocalStorageException(QStringLiteral("Tresor-Datei konnte nicht geschrieben werden."));
        }
        ++saves;
        emit changed();
    }
    void onUserActivity() override { ++activity; }

    // Gives tests direct access, past the lock. An unknown id creates an empty vault in the map.
    VaultData& vault(const QString& id = QStringLiteral("v1")) { return vaults[id]; }
    void switchTo(const QString& id) {
        current = id;
        emit changed();
    }
    void release() { emit released(); }

    QMap<QString, VaultData> vaults;
    QString current = QStringLiteral("v1");
    bool locked = false;
    bool holdOperations = false;
    int failSaves = 0;
    int adds = 0;
    int updates = 0;
    int deletes = 0;
    int restores = 0;
    int saves = 0;
    int activity = 0;

signals:
    void released();

private:
    VaultData& unlockedData() {
        if (locked || !vaults.contains(current))
            throw vaultLockedError();
        return vaults[current];
    }
    QCoro::Task<void> gate() {
        // The flag is read once on entry. Clearing it doesn't wake a call already waiting; that
        // takes release(), which in turn leaves the flag set for later calls.
        if (holdOperations)
            co_await nextSignal(this, &FakeEntrySource::released);
    }
};

}  // namespace lockmere::test
