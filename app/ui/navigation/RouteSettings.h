#pragma once

#include <QString>
#include <QVariant>

namespace lockmere {

// A route's name and argument. Pages pushed without a name carry an empty name.
struct RouteSettings {
    QString name;
    QVariant argument;
};

// Watches the navigator's stack (the crash reporter's breadcrumbs).
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const RouteSettings& route, const RouteSettings* previous) = 0;
    virtual void didPop(const RouteSettings& route, const RouteSettings* previous) = 0;
    virtual void didReplace(const RouteSettings& newRoute, const RouteSettings& oldRoute) = 0;
    virtual void didRemove(const RouteSettings& route) = 0;
};

}  // namespace lockmere
