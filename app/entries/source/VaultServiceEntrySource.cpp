/*
 * Connects the entry screens to the vault service: reads look at its data, and changes are awaited
 * on its own operations. Without a service, reads give null or none and changes fail with the
 * locked error. One source is shared per service, found through of(), and the factory functions at
 * the end build their screens on it.
 */
#include "app/entries/source/VaultServiceEntrySource.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/vault/ports/EntriesVault.h"
#include "app/entries/categories/CategoryEditorDialog.h"
#include "app/entries/detail/EntryDetailScreen.h"
#include "app/entries/edit/EntryEditScreen.h"

namespace lockmere {

namespace {

// None while locked, even if a record is current. The record's id is preferred over the path.
std::optional<QString> vaultIdOf(const EntriesVault& service) {
    if (!service.isUnlockedWithData())
        return std::nullopt;
    if (service.currentRecord())
        return service.currentRecord()->id;
    return service.path();
}

}  // namespace

VaultServiceEntrySource::VaultServiceEntrySource(EntriesVault* service, QObject* parent)
    : EntrySource(parent), service_(service) {
    // A null service is accepted; there is then nothing to listen to.
    if (service_)
        connect(&service_->events(), &VaultEvents::changed, this, &EntrySource::changed);
}

const VaultData* VaultServiceEntrySource::data() const {
    if (!service_ || !service_->isUnlockedWithData())
        return nullptr;
    // This points at the service's own data and is not a copy, so callers must not keep it across
    // a lock or a vault change.
    return &*service_->data();
}

std::optional<QString> VaultServiceEntrySource::currentVaultId() const {
    return service_ ? vaultIdOf(*service_) : std::nullopt;
}

// As this is a coroutine, the error is stored in the task and reaches the caller when it awaits,
// not at the call. The entry is taken by value so that it lives in the coroutine's frame while the
// operation is pending. The other changes below work the same way.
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
    // Held in a named task for the same reason as in restoreEntry.
    QCoro::Task<void> queued = service_->setCategories(std::move(categories));
    co_await queued;
}

// Without a service this does nothing, where the changes above fail.
void VaultServiceEntrySource::onUserActivity() {
    if (service_)
        service_->onUserActivity();
}

VaultServiceEntrySource* VaultServiceEntrySource::of(EntriesVault* service) {
    if (!service)
        return nullptr;
    // The events object serves as the parent, so the source is deleted with it and no screen has
    // to own it.
    QObject* owner = &service->events();
    // An earlier call's source is found by its type among the direct children, so repeated calls
    // share one and the change event is connected once.
    if (auto* existing = owner->findChild<VaultServiceEntrySource*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new VaultServiceEntrySource(service, owner);
}

// Closing the screen leaves the source alive, unlike the sources in createOtpTab. A null service
// passes a null source on.
EntryDetailScreen* createEntryDetailScreen(EntriesVault* service, const QString& entryId, QWidget* parent) {
    return new EntryDetailScreen(VaultServiceEntrySource::of(service), entryId, parent);
}

EntryEditScreen* createEntryEditScreen(EntriesVault* service, const std::optional<QString>& entryId, QWidget* parent) {
    return new EntryEditScreen(VaultServiceEntrySource::of(service), entryId, parent);
}

CategoryEditorDialog* createCategoryEditorDialog(EntriesVault* service, std::function<void()> onSaved,
                                                 QWidget* parent) {
    return new CategoryEditorDialog(VaultServiceEntrySource::of(service), std::move(onSaved), parent);
}

}  // namespace lockmere
