/*
 * Supplies the shared default behaviour of the providers. Both sync overloads end in
 * syncByComparison; the one with plain file text goes through the virtual one, so a provider that
 * overrides that serves both.
 */
#include "app/sync/SyncBackend.h"

#include "app/sync/SyncByComparison.h"

namespace lockmere {

QCoro::Task<SyncResult> SyncBackend::sync(SyncTarget target, SyncRequest request) {
    requireConnection();
    SyncResult result = co_await syncByComparison(*this, std::move(target), std::move(request));
    co_return result;
}

QCoro::Task<bool> SyncBackend::deleteVault(SyncTarget) { co_return false; }

QCoro::Task<SyncResult> SyncBackend::sync(SyncTarget target, QString fileText, SyncMeta localMeta) {
    SyncRequest request{std::move(fileText), std::move(localMeta), std::nullopt, {}};
    SyncResult result = co_await sync(std::move(target), std::move(request));
    co_return result;
}

}  // namespace lockmere
