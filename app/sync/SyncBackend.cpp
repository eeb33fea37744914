#include "app/sync/SyncBackend.h"

#include "app/sync/SyncByComparison.h"

namespace lockmere {

QCoro::Task<SyncResult> SyncBackend::sync(SyncTarget target, QString fileText, SyncMeta localMeta) {
    requireConnection();
    SyncResult result = co_await syncByComparison(*this, std::move(target), std::move(fileText), std::move(localMeta));
    co_return result;
}

}  // namespace lockmere
