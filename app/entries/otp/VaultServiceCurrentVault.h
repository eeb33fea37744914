#pragma once

#include "app/core/vault/ports/VaultPort.h"
#include "app/entries/otp/CurrentVaultSource.h"

#include <QPointer>

class QWidget;

namespace lockmere {

class BreachCheckScreen;
class GeneratorTab;
class OtpTab;
class EntriesVault;

// The OTP tab's, generator tab's and breach check's view of the vault core.
class VaultServiceCurrentVault : public CurrentVaultSource {
    Q_OBJECT
public:
    explicit VaultServiceCurrentVault(EntriesVault* service, QObject* parent = nullptr);

    const VaultData* data() const override;
    std::optional<QString> currentVaultId() const override;
    const GeneratorConfig* generatorSettings(const QString& vaultId) const override;
    void setGeneratorSettings(const QString& vaultId, const GeneratorConfig& config) override;
    void addGeneratorHistory(const GeneratorHistoryItem& item) override;
    void clearGeneratorHistory() override;

private:
    VaultRef<EntriesVault> service_;
};

// The screens over `service`, each with its own view of it: the home shell's second and third
// tabs, and the page of the route "/breach-check".
OtpTab* createOtpTab(EntriesVault* service, QWidget* parent = nullptr);
GeneratorTab* createGeneratorTab(EntriesVault* service, QWidget* parent = nullptr);
BreachCheckScreen* createBreachCheckScreen(EntriesVault* service, QWidget* parent = nullptr);

}  // namespace lockmere
