/*
 * Provides an in-memory source for the vault list, so that list code can be tested without storage
 * or encryption. Tests fill the vaults and set the current id; inputs() then computes a fresh
 * snapshot from that state on each call. The operations log their arguments, change the state and
 * emit changed(), after which a listener is expected to read inputs() again. Tests that edit the
 * public fields directly have to call notify() themselves.
 */
#pragma once

#include "app/core/model/VaultData.h"
#include "app/entries/list/VaultListSource.h"

#include "tests/entries/list/ListFixtures.h"

#include <QDateTime>

namespace lockmere::test {

// A firm vault is also marked as shared, whatever the last argument says. The fixed creation time
// keeps records equal from run to run.
inline VaultRecord vaultRecord(const QString& id, const QString& name, bool firm = false, bool shared = false) {
    VaultRecord record;
    record.id = id;
    record.name = name;
    record.createdAt = QDateTime::fromMSecsSinceEpoch(0);
    record.isFirmVault = firm;
    record.isShared = shared || firm;
    return record;
}

// A vault service stand-in: vaults with their entries, which of them are unlocked and shown,
// and a record of every operation the list starts. Entry operations change the current
// vault's entries and notify, as the service does.
class FakeListSource : public VaultListSource {
public:
    struct Vault {
        VaultRecord record;
        QList<VaultEntry> entries;
        bool unlocked = true;
    };

    QList<Vault> vaults;
    QString currentId;
    QStringList selected;  // empty: only the current vault is shown
    QStringList categories = VaultData::defaultCategories();

    QList<QPair<QString, bool>> visibilityCalls;
    QStringList switchedTo;
    QList<VaultEntry> updated;
    QStringList deleted;

    // The id must belong to a vault in the list; findVault is the variant for ids that may be
    // absent.
    Vault& vault(const QString& id) {
        return *std::find_if(vaults.begin(), vaults.end(), [&](const Vault& v) { return v.record.id == id; });
    }
    // The pointer refers into `vaults` and holds only until that list is changed.
    const Vault* findVault(const QString& id) const {
        const auto it = std::find_if(vaults.begin(), vaults.end(), [&](const Vault& v) { return v.record.id == id; });
        return it == vaults.end() ? nullptr : &*it;
    }
    void notify() { emit changed(); }

    VaultListInputs inputs() const override {
        VaultListInputs in;
        const Vault* current = findVault(currentId);
        if (current) {
            in.currentRecord = current->record;
            in.hasData = current->unlocked;
        }
        // For a locked current vault the record is still filled in, but entries, categories and
        // tags stay at their defaults.
        if (in.hasData) {
            in.entries = current->entries;
            in.categories = categories;
            // A temporary VaultData is built just to let allTags() derive the tags, so the fake
            // needs no tag logic of its own.
            VaultData data;
            data.entries = current->entries;
            in.tags = data.allTags();
        }
        for (const auto& v : vaults) {
            in.records.append(v.record);
            if (v.unlocked)
                in.unlockedVaultIds.insert(v.record.id);
        }
        // Without a selection the current vault stands in for it; if there is no current vault
        // either, nothing is visible.
        in.visibleVaultIds = selected.isEmpty() && current ? QStringList{currentId} : selected;
        // A selected but locked vault keeps its id in visibleVaultIds and adds no entries.
        for (const auto& id : in.visibleVaultIds)
            if (const Vault* v = findVault(id); v && v->unlocked)
                in.visibleEntries.append(refsOf(v->entries, id, v->record.name, v->record.isFirmVault));
        return in;
    }

    // An empty selection is first spelled out as the current vault, so with "p" current, showing
    // "w" gives p and w instead of w alone. Hiding the last one falls back to the current vault:
    // hiding "p" leaves p.
    void setVaultVisible(const QString& id, bool visible) override {
        visibilityCalls.append({id, visible});
        if (selected.isEmpty())
            selected.append(currentId);
        if (visible && !selected.contains(id))
            selected.append(id);
        if (!visible)
            selected.removeAll(id);
        if (selected.isEmpty())
            selected.append(currentId);
        emit changed();
    }

    // The selection is left alone: an empty one follows the new current vault, an explicit one
    // stays as it was. QCoro tasks start at once and this one never suspends, so the change and
    // the signal happen before the call returns.
    QCoro::Task<void> switchVault(VaultRecord record) override {
        switchedTo.append(record.id);
        currentId = record.id;
        emit changed();
        co_return;
    }

    // An id that the current vault does not hold is still logged and announced, but changes no
    // entry.
    QCoro::Task<void> updateEntry(VaultEntry entry) override {
        updated.append(entry);
        for (auto& e : vault(currentId).entries)
            if (e.id == entry.id) {
                e = entry;
                break;
            }
        emit changed();
        co_return;
    }

    QCoro::Task<void> deleteEntry(QString entryId) override {
        deleted.append(entryId);
        vault(currentId).entries.removeIf([&](const VaultEntry& e) { return e.id == entryId; });
        emit changed();
        co_return;
    }
};

}  // namespace lockmere::test
