#include "app/entries/list/VaultServiceListSource.h"

#include "app/core/vault/VaultService.h"
#include "app/entries/list/VaultListTab.h"

namespace lockmere {

namespace {

// The combined list of several vaults (visibleVaultIds, visibleEntries, isVaultUnlocked,
// setVaultVisible, switchVault) is used as soon as the service offers it; until then the list
// shows the current vault alone.
template <typename Service>
concept HasCombinedList = requires(Service& s, const QString& id, const VaultRecord& record) {
    s.visibleVaultIds();
    { s.visibleEntries() } -> std::convertible_to<QList<VaultEntryRef>>;
    { s.isVaultUnlocked(id) } -> std::convertible_to<bool>;
    s.setVaultVisible(id, true);
    s.switchVault(record);
};

template <typename Service>
void readVaults(const Service& service, VaultListInputs& in) {
    if constexpr (HasCombinedList<Service>) {
        for (const auto& id : service.visibleVaultIds())
            in.visibleVaultIds.append(id);
        in.visibleEntries = service.visibleEntries();
        for (const auto& record : in.records)
            if (service.isVaultUnlocked(record.id))
                in.unlockedVaultIds.insert(record.id);
    } else {
        if (!in.currentRecord)
            return;
        const VaultRecord& current = *in.currentRecord;
        in.visibleVaultIds = {current.id};
        if (!in.hasData)
            return;
        in.unlockedVaultIds.insert(current.id);
        for (const auto& entry : in.entries)
            in.visibleEntries.append(VaultEntryRef{entry, current.id, current.name, current.isFirmVault});
    }
}

template <typename Service>
void showVault(Service& service, const QString& vaultId, bool visible) {
    if constexpr (HasCombinedList<Service>)
        service.setVaultVisible(vaultId, visible);
}

template <typename Service>
QCoro::Task<void> switchTo(Service& service, VaultRecord record) {
    if constexpr (HasCombinedList<Service>)
        co_await service.switchVault(std::move(record));
    co_return;
}

}  // namespace

VaultServiceListSource::VaultServiceListSource(VaultService* service, QObject* parent)
    : VaultListSource(parent), service_(service) {
    if (service_)
        connect(service_, &VaultService::changed, this, &VaultListSource::changed);
}

VaultListInputs VaultServiceListSource::inputs() const {
    VaultListInputs in;
    if (!service_)
        return in;
    const VaultService& service = *service_;
    in.currentRecord = service.currentRecord();
    in.records = service.vaultRecords();
    in.hasData = service.isUnlockedWithData();
    if (in.hasData) {
        const VaultData& data = *service.data();
        in.entries = data.entries;
        in.categories = data.categories;
        in.tags = data.allTags();
    }
    readVaults(service, in);
    return in;
}

void VaultServiceListSource::setVaultVisible(const QString& vaultId, bool visible) {
    if (service_)
        showVault(*service_, vaultId, visible);
}

QCoro::Task<void> VaultServiceListSource::switchVault(VaultRecord record) {
    if (service_)
        co_await switchTo(*service_, std::move(record));
}

QCoro::Task<void> VaultServiceListSource::updateEntry(VaultEntry entry) {
    if (service_)
        co_await service_->updateEntry(std::move(entry));
}

QCoro::Task<void> VaultServiceListSource::deleteEntry(QString entryId) {
    if (service_)
        co_await service_->deleteEntry(std::move(entryId));
}

VaultListTab* createVaultListTab(VaultService* service, QWidget* parent) {
    auto* source = new VaultServiceListSource(service);
    auto* tab = new VaultListTab(source, parent);
    source->setParent(tab);
    return tab;
}

}  // namespace lockmere
