#pragma once

#include "app/integration/update/UpdateInfo.h"

#include <qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace lockmere {

class UpdateService;

// One manual check of the settings' "Auf Updates prüfen": `check` answers none (no usable
// answer), false (up to date) or true (an update is available); `showDialog` then offers that
// update. Both keep the check alive while they run.
class ManualUpdateCheck {
public:
    static QCoro::Task<std::optional<bool>> check(std::shared_ptr<ManualUpdateCheck> self);
    static QCoro::Task<void> showDialog(std::shared_ptr<ManualUpdateCheck> self, QWidget* context);

private:
    std::shared_ptr<UpdateService> service_;
    std::optional<UpdateInfo> info_;
};

}  // namespace lockmere
