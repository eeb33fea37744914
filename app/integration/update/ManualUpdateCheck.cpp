/*
 * Runs an update check and keeps its result and service for the dialog, so showDialog() does
 * nothing until check() has found a result.
 */
#include "app/integration/update/ManualUpdateCheck.h"

#include "app/integration/update/UpdateChecks.h"
#include "app/integration/update/UpdateDialog.h"
#include "app/integration/update/UpdateService.h"

namespace lockmere {

// The coroutine holds self by value, which keeps the object alive while it waits. None means the
// check gave no result, false that no update is available.
QCoro::Task<std::optional<bool>> ManualUpdateCheck::check(std::shared_ptr<ManualUpdateCheck> self) {
    self->service_ = std::make_shared<UpdateService>(UpdateChecks::environment());
    const std::shared_ptr<UpdateService> service = self->service_;
    self->info_ = co_await service->checkForUpdate();
    if (!self->info_)
        co_return std::nullopt;
    co_return self->info_->available;
}

QCoro::Task<void> ManualUpdateCheck::showDialog(std::shared_ptr<ManualUpdateCheck> self, QWidget* context) {
    if (!self->info_ || !self->service_)
        co_return;
    QCoro::Task<void> dialog = showUpdateDialog(context, *self->info_, self->service_);
    co_await std::move(dialog);
}

}  // namespace lockmere
