#pragma once

#include <QPointer>

#include <qcorotask.h>

namespace lockmere {

class SyncAccount;

// A new machine: downloads the registry and every vault file of the account's active backend
// into the vault folder; returns the number of vault files restored. The caller holds the run
// queue.
QCoro::Task<int> restoreFromCloud(QPointer<SyncAccount> account);

}  // namespace lockmere
