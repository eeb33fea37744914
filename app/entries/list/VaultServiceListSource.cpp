/*
 * Connects the vault list tab to the vault service: inputs() copies the service's state into a
 * fresh snapshot, the service's change event is passed on as changed(), and the tab's operations
 * are forwarded. With a null service the snapshot is empty and the operations do nothing.
 */
#include "app/entries/list/VaultServiceListSource.h"

#include "app/core/vault/ports/EntriesVault.h"
#include "app/entries/list/VaultListTab.h"

namespace lockmere {

VaultServiceListSource::VaultServiceListSource(EntriesVault* service, QObject* parent)
    : VaultListSource(parent), service_(service) {
    if (service_)
        connect(&service_->events(), &VaultEvents::changed, this, &VaultListSource::changed);
}

VaultListInputs VaultServiceListSource::inputs() const {
    VaultListInputs in;
    if (!service_)
        return in;
    const EntriesVault& service = *service_;
    in.currentRecord = service.currentRecord();
    in.records = service.vaultRecords();
    in.hasData = service.isUnlockedWithData();
    if (in.hasData) {
        // data() is dereferenced only behind the hasData check; while the vault is locked,
        // entries, categories and tags stay empty.
        const VaultData& data = *service.data();
        in.entries = data.entries;
        in.categories = data.categories;
        in.tags = data.allTags();
    }
    for (const QString& id : service.visibleVaultIds())
        in.visibleVaultIds.append(id);
    // Only the grouped list reads them; the flat one shows `entries`.
    if (isGroupedByVault(in))
        in.visibleEntries = service.visibleEntries();
    for (const VaultRecord& record : in.records)
        if (service.isVaultUnlocked(record.id))
            in.unlockedVaultIds.insert(record.id);
    return in;
}

void VaultServiceListSource::setVaultVisible(const QString& vaultId, bool visible) {
    if (service_)
        service_->setVaultVisible(vaultId, visible);
}

// The record is taken by value so that the coroutine frame owns it across the wait; updateEntry
// and deleteEntry do the same.
QCoro::Task<void> VaultServiceListSource::switchVault(VaultRecord record) {
    if (service_)
        co_await service_->switchVault(std::move(record));
}

QCoro::Task<void> VaultServiceListSource::updateEntry(VaultEntry entry) {
    if (service_)
        co_await service_->updateEntry(std::move(entry));
}

QCoro::Task<void> VaultServiceListSource::deleteEntry(QString entryId) {
    if (service_)
        co_await service_->deleteEntry(std::move(entryId));
}

VaultListTab* createVaultListTab(EntriesVault* service, QWidget* parent) {
    auto* source = new VaultServiceListSource(service);
    auto* tab = new VaultListTab(source, parent);
    // The tab's constructor needs the source, so the source can be given its parent only
    // afterwards; from then on the tab deletes it.
    source->setParent(tab);
    return tab;
}

}  // namespace lockmere
