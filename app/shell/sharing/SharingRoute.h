#pragma once

#include "app/ui/navigation/RouteSettings.h"

class QWidget;

namespace lockmere {

class ServiceScope;

// The page of "/sharing": the sharing screen on the vault service and the own cloud of the sync
// service; a text argument is the invitation code of a link.
QWidget* createVaultSharingScreen(ServiceScope& scope, const RouteSettings& settings);

}  // namespace lockmere
