/*
 * Adapts the vault service to the interface that the OTP, generator and breach screens read
 * through, and builds those screens. Without a service, reads answer null or none and settings
 * changes are dropped, but history changes throw the locked error. Change events of the service
 * are passed on as the source's own signal.
 */
#include "app/entries/otp/VaultServiceCurrentVault.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/vault/ports/EntriesVault.h"
#include "app/entries/breach/BreachCheckScreen.h"
#include "app/entries/generator/GeneratorTab.h"
#include "app/entries/otp/OtpTab.h"

namespace lockmere {

VaultServiceCurrentVault::VaultServiceCurrentVault(EntriesVault* service, QObject* parent)
    : CurrentVaultSource(parent), service_(service) {
    if (service_)
        connect(&service_->events(), &VaultEvents::changed, this, &CurrentVaultSource::changed);
}

const VaultData* VaultServiceCurrentVault::data() const {
    return service_ && service_->isUnlockedWithData() ? service_->data() : nullptr;
}

// This asks only for a current record, not for unlocked data, so an id can be returned while
// data() is null.
std::optional<QString> VaultServiceCurrentVault::currentVaultId() const {
    if (!service_ || !service_->currentRecord())
        return std::nullopt;
    return service_->currentRecord()->id;
}

const GeneratorConfig* VaultServiceCurrentVault::generatorSettings(const QString& vaultId) const {
    // The id must still be the current one, or a caller holding the id of an earlier vault would
    // get the settings of the vault open now.
    if (!service_ || !service_->isUnlockedWithData() || currentVaultId() != vaultId)
        return nullptr;
    return &service_->data()->settings.defaultGenerator;
}

void VaultServiceCurrentVault::setGeneratorSettings(const QString& vaultId, const GeneratorConfig& config) {
    if (!service_ || !service_->isUnlockedWithData() || currentVaultId() != vaultId)
        return;
    // The save runs detached: this method returns without waiting for it, and the caller gets no
    // result.
    runDetached(service_->setDefaultGenerator(vaultId, config), QStringLiteral("VaultServiceCurrentVault: generator"));
}

void VaultServiceCurrentVault::addGeneratorHistory(const GeneratorHistoryItem& item) {
    if (!service_)
        throw vaultLockedError();
    service_->addGeneratorHistory(item);
}

void VaultServiceCurrentVault::clearGeneratorHistory() {
    if (!service_)
        throw vaultLockedError();
    service_->clearGeneratorHistory();
}

OtpTab* createOtpTab(EntriesVault* service, QWidget* parent) {
    // The tab needs the source in its constructor, so the source starts without a parent and is
    // handed to the tab afterwards. QObject deletes children after the derived destructors have
    // run, so the source is still there while the tab is torn down.
    auto* source = new VaultServiceCurrentVault(service);
    auto* tab = new OtpTab(*source, parent);
    source->setParent(tab);
    return tab;
}

GeneratorTab* createGeneratorTab(EntriesVault* service, QWidget* parent) {
    auto* source = new VaultServiceCurrentVault(service);
    auto* tab = new GeneratorTab(*source, parent);
    source->setParent(tab);
    return tab;
}

BreachCheckScreen* createBreachCheckScreen(EntriesVault* service, QWidget* parent) {
    // Same ownership as in createOtpTab: the screen gets a source of its own and deletes it with
    // itself.
    auto* source = new VaultServiceCurrentVault(service);
    auto* screen = new BreachCheckScreen(*source, BreachCheckSettings{}, parent);
    source->setParent(screen);
    return screen;
}

}  // namespace lockmere
