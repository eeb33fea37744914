/*
 * Creates the sharing screen from the scope's services and the route's optional invitation code.
 */
#include "app/shell/sharing/SharingRoute.h"

#include "app/core/vault/VaultService.h"
#include "app/sharing/screen/VaultSharingScreen.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/sharing/SyncSharingCloud.h"

namespace lockmere {

QWidget* createVaultSharingScreen(ServiceScope& scope, const RouteSettings& settings) {
    std::optional<QString> code;
    // An empty text or an argument of another type counts as no code, so the screen opens without
    // an invitation.
    if (settings.argument.typeId() == QMetaType::QString && !settings.argument.toString().isEmpty())
        code = settings.argument.toString();
    return new VaultSharingScreen(scope.vaultService(), sharingCloudOf(scope.syncService()), std::move(code));
}

}  // namespace lockmere
