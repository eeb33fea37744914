#pragma once

#include "app/sync/SyncProvider.h"

#include <qcorotask.h>

namespace lockmere {

// One sync target (own cloud, Dropbox, Google Drive, OneDrive).
class SyncBackend {
public:
    virtual ~SyncBackend() = default;
    virtual SyncProvider provider() const = 0;
    virtual bool isConnected() const = 0;
    virtual QCoro::Task<void> connect() = 0;
};

}  // namespace lockmere
