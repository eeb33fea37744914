#include "app/integration/crash/CrashReporter.h"

#include "app/core/errors/Exceptions.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"

#include <QDebug>

namespace lockmere {

CrashReporter& CrashReporter::instance() {
    static CrashReporter* reporter = new CrashReporter;  // lives as long as the process
    return *reporter;
}

QCoro::Task<void> CrashReporter::init() {
    if (initialized_)
        co_return;
    enabled_ = Platform::preferences().boolean(QStringLiteral("crash_reporter.enabled")).value_or(true);
    initialized_ = true;
    qDebug().noquote() << "[CrashReporter] initialised without a report endpoint";
}

void CrashReporter::report(std::exception_ptr error, const QString& stackTrace) {
    QString text = QStringLiteral("unknown error");
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = errorText(e);
    } catch (...) {
    }
    qWarning().noquote() << "[CrashReporter] not sent (no endpoint):" << text << stackTrace;
}

void CrashReporter::addBreadcrumb(const QString& crumb) {
    breadcrumbs_.append(crumb);
    while (breadcrumbs_.size() > kMaxBreadcrumbs)
        breadcrumbs_.removeFirst();
}

}  // namespace lockmere
