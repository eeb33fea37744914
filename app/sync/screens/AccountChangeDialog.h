#pragma once

#include "app/sync/SyncService.h"
#include "app/ui/dialogs/AppDialog.h"

namespace lockmere {

// Asks whether the vaults of the account that synced on this device before are uploaded into
// the account that just signed in, naming them. Accepted: upload; anything else (also Escape):
// they stay on this device.
class AccountChangeDialog : public AppDialog {
    Q_OBJECT
public:
    AccountChangeDialog(QWidget* parent, const SyncService::AccountChange& change);

    static QString messageOf(const SyncService::AccountChange& change);
    QPushButton* uploadButton() const { return upload_; }
    QPushButton* keepLocalButton() const { return keepLocal_; }

private:
    QPushButton* upload_;
    QPushButton* keepLocal_;
};

}  // namespace lockmere
