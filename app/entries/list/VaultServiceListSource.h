#pragma once

#include "app/entries/list/VaultListSource.h"

#include <QPointer>

namespace lockmere {

class VaultService;
class VaultListTab;

// The vault list's view of the one VaultService: reads its inputs at every change
// notification and hands the list's operations on to it.
class VaultServiceListSource : public VaultListSource {
    Q_OBJECT
public:
    explicit VaultServiceListSource(VaultService* service, QObject* parent = nullptr);

    VaultListInputs inputs() const override;
    void setVaultVisible(const QString& vaultId, bool visible) override;
    QCoro::Task<void> switchVault(VaultRecord record) override;
    QCoro::Task<void> updateEntry(VaultEntry entry) override;
    QCoro::Task<void> deleteEntry(QString entryId) override;

private:
    QPointer<VaultService> service_;
};

// The vault list tab over `service`, for the home shell's first tab.
VaultListTab* createVaultListTab(VaultService* service, QWidget* parent = nullptr);

}  // namespace lockmere
