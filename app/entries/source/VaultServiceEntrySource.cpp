#include "app/entries/source/VaultServiceEntrySource.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/vault/VaultService.h"
#include "app/entries/categories/CategoryEditorDialog.h"
#include "app/entries/detail/EntryDetailScreen.h"
#include "app/entries/edit/EntryEditScreen.h"

namespace lockmere {

namespace {

std::optional<QString> vaultIdOf(const VaultService& service) {
    if (!service.isUnlockedWithData())
        return std::nullopt;
    if (service.currentRecord())
        return service.currentRecord()->id;
    return service.path();
}

}  // namespace

VaultServiceEntrySource::VaultServiceEntrySource(VaultService* service, QObject* parent)
    : EntrySource(parent), service_(service) {
    if (service_)
        connect(service_, &VaultService::changed, this, &EntrySource::changed);
}

const VaultData* VaultServiceEntrySource::data() const {
    if (!service_ || !service_->isUnlockedWithData())
        return nullptr;
    return &*service_->data();
}

std::optional<QString> VaultServiceEntrySource::currentVaultId() const {
    return service_ ? vaultIdOf(*service_) : std::nullopt;
}

QCoro::Task<VaultEntry> VaultServiceEntrySource::addEntry(VaultEntry entry) {
    if (!service_)
        throw vaultLockedError();
    co_return co_await service_->addEntry(std::move(entry));
}

QCoro::Task<void> VaultServiceEntrySource::updateEntry(VaultEntry entry) {
    if (!service_)
        throw vaultLockedError();
    co_await service_->updateEntry(std::move(entry));
}

QCoro::Task<void> VaultServiceEntrySource::deleteEntry(QString entryId) {
    if (!service_)
        throw vaultLockedError();
    co_await service_->deleteEntry(std::move(entryId));
}

QCoro::Task<void> VaultServiceEntrySource::restoreEntry(QString vaultId, VaultEntry entry) {
    if (!service_)
        throw vaultLockedError();
    // Named, not awaited as a temporary (GCC 12 destroys such temporaries twice).
    QCoro::Task<void> queued = service_->restoreEntry(std::move(vaultId), std::move(entry));
    co_await queued;
}

QCoro::Task<void> VaultServiceEntrySource::saveCategories(QStringList categories) {
    if (!service_)
        throw vaultLockedError();
    QCoro::Task<void> queued = service_->setCategories(std::move(categories));
    co_await queued;
}

void VaultServiceEntrySource::onUserActivity() {
    if (service_)
        service_->onUserActivity();
}

VaultServiceEntrySource* VaultServiceEntrySource::of(VaultService* service) {
    if (!service)
        return nullptr;
    if (auto* existing = service->findChild<VaultServiceEntrySource*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new VaultServiceEntrySource(service, service);
}

EntryDetailScreen* createEntryDetailScreen(VaultService* service, const QString& entryId, QWidget* parent) {
    return new EntryDetailScreen(VaultServiceEntrySource::of(service), entryId, parent);
}

EntryEditScreen* createEntryEditScreen(VaultService* service, const std::optional<QString>& entryId, QWidget* parent) {
    return new EntryEditScreen(VaultServiceEntrySource::of(service), entryId, parent);
}

CategoryEditorDialog* createCategoryEditorDialog(VaultService* service, std::function<void()> onSaved,
                                                 QWidget* parent) {
    return new CategoryEditorDialog(VaultServiceEntrySource::of(service), std::move(onSaved), parent);
}

}  // namespace lockmere
