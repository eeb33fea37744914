#pragma once

#include "app/core/storage/VaultRecord.h"

#include <QString>

#include <qcorotask.h>

namespace lockmere {

class SharingCloud;
class SharingVault;

// Company vaults: registered at the own cloud, written here with one owner slot for the signed-in
// account, kept unlocked in the background and uploaded once. What can be checked before the
// backend is asked (unlocked, sign-in, user id, key parameters, registry room, name) is checked
// first, so that a refusal leaves nothing behind on either side.
class FirmVaults final {
public:
    explicit FirmVaults(SharingCloud& cloud) : cloud_(cloud) {}

    // Registers, writes and adds the company vault `name` to `vault`; fails with the reason shown
    // to the user.
    QCoro::Task<VaultRecord> createFirmVault(SharingVault& vault, QString name);

private:
    SharingCloud& cloud_;
};

}  // namespace lockmere
