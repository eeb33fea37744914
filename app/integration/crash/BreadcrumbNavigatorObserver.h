#pragma once

#include "app/shell/frame/RouteSettings.h"

namespace lockmere {

// Records every change of the navigator's stack as a crash-report breadcrumb.
class BreadcrumbNavigatorObserver final : public NavigatorObserver {
public:
    void didPush(const RouteSettings& route, const RouteSettings* previous) override;
    void didPop(const RouteSettings& route, const RouteSettings* previous) override;
    void didReplace(const RouteSettings& newRoute, const RouteSettings& oldRoute) override;
    void didRemove(const RouteSettings& route) override;
};

}  // namespace lockmere
