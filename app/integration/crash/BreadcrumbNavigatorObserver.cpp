#include "app/integration/crash/BreadcrumbNavigatorObserver.h"

#include "app/integration/crash/CrashReporter.h"

namespace lockmere {

namespace {
// Only the route name: arguments may be entry ids or invitation codes.
QString nameOf(const RouteSettings& route) { return route.name.isEmpty() ? QStringLiteral("(page)") : route.name; }
}  // namespace

void BreadcrumbNavigatorObserver::didPush(const RouteSettings& route, const RouteSettings*) {
    CrashReporter::instance().addBreadcrumb(QStringLiteral("push ") + nameOf(route));
}

void BreadcrumbNavigatorObserver::didPop(const RouteSettings& route, const RouteSettings*) {
    CrashReporter::instance().addBreadcrumb(QStringLiteral("pop ") + nameOf(route));
}

void BreadcrumbNavigatorObserver::didReplace(const RouteSettings& newRoute, const RouteSettings& oldRoute) {
    CrashReporter::instance().addBreadcrumb(QStringLiteral("replace ") + nameOf(oldRoute) + QStringLiteral(" -> ") +
                                            nameOf(newRoute));
}

void BreadcrumbNavigatorObserver::didRemove(const RouteSettings& route) {
    CrashReporter::instance().addBreadcrumb(QStringLiteral("remove ") + nameOf(route));
}

}  // namespace lockmere
