#pragma once

#include "app/core/vault/ports/VaultPort.h"
#include "app/entries/list/VaultListSource.h"

#include <QPointer>

namespace lockmere {

class EntriesVault;
class VaultListTab;

// The vault list's view of the vault core: reads its inputs at every change
// notification and hands the list's operations on to it.
class VaultServiceListSource : public VaultListSource {
    Q_OBJECT
public:
    explicit VaultServiceListSource(EntriesVault* service, QObject* parent = nullptr);

    VaultListInputs inputs() const override;
    void setVaultVisible(const QString& vaultId, bool visible) override;
    QCoro::Task<void> switchVault(VaultRecord record) override;
    QCoro::Task<void> updateEntry(VaultEntry entry) override;
    QCoro::Task<void> deleteEntry(QString entryId) override;

private:
    VaultRef<EntriesVault> service_;
};

// The vault list tab over `service`, for the home shell's first tab.
VaultListTab* createVaultListTab(EntriesVault* service, QWidget* parent = nullptr);

}  // namespace lockmere
