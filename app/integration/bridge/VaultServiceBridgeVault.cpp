/*
 * Gives the bridge its view of the vault by forwarding to the vault service. Without a service it
 * answers like an uninitialized vault with no name and no entries, and locking does nothing.
 */
#include "app/integration/bridge/VaultServiceBridgeVault.h"

#include "app/core/vault/ports/IntegrationVault.h"

namespace lockmere {

VaultServiceBridgeVault::VaultServiceBridgeVault(IntegrationVault& service) : service_(&service) {}

VaultState VaultServiceBridgeVault::state() const { return service_ ? service_->state() : VaultState::uninitialized; }

bool VaultServiceBridgeVault::isUnlockedWithData() const { return service_ && service_->isUnlockedWithData(); }

std::optional<QString> VaultServiceBridgeVault::currentVaultName() const {
    if (!service_ || !service_->currentRecord())
        return std::nullopt;
    return service_->currentRecord()->name;
}

QList<VaultEntryRef> VaultServiceBridgeVault::visibleEntries() const {
    return service_ ? service_->visibleEntries() : QList<VaultEntryRef>{};
}

void VaultServiceBridgeVault::lockAll() {
    if (service_)
        service_->lockAll();
}

std::function<void()> VaultServiceBridgeVault::subscribe(std::function<void()> listener) {
    // A function that does nothing lets the caller unsubscribe without a check.
    if (!service_)
        return [] {};
    const QMetaObject::Connection connection =
        QObject::connect(&service_->events(), &VaultEvents::changed, &service_->events(), std::move(listener));
    // The function holds just the connection handle, so calling it twice is harmless. The caller
    // must run it before anything the listener uses goes away.
    return [connection] { QObject::disconnect(connection); };
}

}  // namespace lockmere
