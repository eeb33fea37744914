#pragma once

#include "app/ui/navigation/RouteSettings.h"

#include <QPointer>
#include <QStringList>

namespace lockmere {

class CrashReporter;

// Records every change of the root navigator's stack as a crash-report breadcrumb and keeps
// the reporter's current screen. It mirrors the stack's route names, so that a removal can
// name the route left on top.
class BreadcrumbNavigatorObserver final : public NavigatorObserver {
public:
    explicit BreadcrumbNavigatorObserver(CrashReporter* reporter);

    void didPush(const RouteSettings& route, const RouteSettings* previous) override;
    void didPop(const RouteSettings& route, const RouteSettings* previous) override;
    void didReplace(const RouteSettings& newRoute, const RouteSettings& oldRoute) override;
    void didRemove(const RouteSettings& route) override;

private:
    void record(const QString& screen, const QString& message);
    QString top() const;

    QPointer<CrashReporter> reporter_;
    QStringList names_;
};

}  // namespace lockmere
