#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <exception>

namespace lockmere {

// The process's crash reporter. This build keeps no report queue and sends nothing: `init`
// reads whether reports are enabled and marks itself initialised, `report` writes a log line.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    static CrashReporter& instance();

    // Once per process; later calls do nothing.
    QCoro::Task<void> init();
    void report(std::exception_ptr error, const QString& stackTrace);

    bool isEnabled() const { return enabled_; }
    bool isInitialized() const { return initialized_; }

    // Navigation breadcrumbs (the latest ones) for the reports.
    void addBreadcrumb(const QString& crumb);
    QStringList breadcrumbs() const { return breadcrumbs_; }

    static constexpr int kMaxBreadcrumbs = 50;

private:
    CrashReporter() = default;

    bool enabled_ = true;
    bool initialized_ = false;
    QStringList breadcrumbs_;
};

}  // namespace lockmere
