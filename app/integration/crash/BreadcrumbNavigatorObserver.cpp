#include "app/integration/crash/BreadcrumbNavigatorObserver.h"

#include "app/integration/crash/CrashReporter.h"

namespace lockmere {

namespace {
// Only the route name: arguments may be entry ids or invitation codes. The navigator hands
// no page to its observer, so a page pushed without a name is recorded as "(page)".
QString nameOf(const RouteSettings& route) { return route.name.isEmpty() ? QStringLiteral("(page)") : route.name; }
}  // namespace

BreadcrumbNavigatorObserver::BreadcrumbNavigatorObserver(CrashReporter* reporter) : reporter_(reporter) {}

QString BreadcrumbNavigatorObserver::top() const { return names_.isEmpty() ? QStringLiteral("(none)") : names_.last(); }

void BreadcrumbNavigatorObserver::record(const QString& screen, const QString& message) {
    if (reporter_)
        reporter_->recordNavigation(screen, message);
}

void BreadcrumbNavigatorObserver::didPush(const RouteSettings& route, const RouteSettings*) {
    names_.append(nameOf(route));
    record(top(), QStringLiteral("push ") + top());
}

void BreadcrumbNavigatorObserver::didPop(const RouteSettings&, const RouteSettings* previous) {
    if (!names_.isEmpty())
        names_.removeLast();
    const QString name = previous ? nameOf(*previous) : top();
    record(name, QStringLiteral("pop -> ") + name);
}

void BreadcrumbNavigatorObserver::didReplace(const RouteSettings& newRoute, const RouteSettings&) {
    if (!names_.isEmpty())
        names_.removeLast();
    names_.append(nameOf(newRoute));
    record(top(), QStringLiteral("replace -> ") + top());
}

void BreadcrumbNavigatorObserver::didRemove(const RouteSettings& route) {
    const qsizetype at = names_.lastIndexOf(nameOf(route));
    if (at >= 0)
        names_.removeAt(at);
    record(top(), QStringLiteral("remove -> ") + top());
}

}  // namespace lockmere
