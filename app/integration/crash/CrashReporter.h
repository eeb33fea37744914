#pragma once

#include "app/integration/crash/BreadcrumbLog.h"
#include "app/integration/crash/QueuedCrashReport.h"
#include "app/platform/time/Timers.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class BreadcrumbNavigatorObserver;
class PinnedHttpClient;
class Preferences;

// What the reporter takes from its surroundings. Empty members fall back to the real ones:
// the process preferences, the system clock, the system timers and the pinned client of the
// configured crash-report host.
struct CrashReporterEnvironment {
    std::function<Preferences&()> preferences;
    std::function<QDateTime()> now;
    // The retry timer's; they must outlive the reporter.
    Timers* timers = nullptr;
    std::function<std::unique_ptr<PinnedHttpClient>()> makeClient;
    // Port of the endpoint; none means the HTTPS default. Only loopback stand-ins set it.
    std::optional<int> port;
    // The program version ("version+build"); none: read from the application information.
    std::optional<QString> version;
};

// Turns uncaught errors into scrubbed JSON reports, keeps them in a small queue mirrored to the
// preferences and posts them to the crash-report endpoint with backoff. Nothing it does throws
// to its callers; the user never sees anything of it.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    // The one reporter of the process, made on first use and never released.
    static CrashReporter& instance();

    explicit CrashReporter(CrashReporterEnvironment environment = {});
    ~CrashReporter() override;

    // Once per process; later calls do nothing. Reads the preferences, loads the stored
    // queue, installs the error hooks (only on the process instance) and starts sending.
    QCoro::Task<void> init();
    // Queues a report of `error` and starts sending it. Dropped before `init` and while
    // reporting is off. Never throws.
    void report(std::exception_ptr error, const QString& stackTrace);
    // Stores the flag; switching off discards the queue and a pending retry.
    QCoro::Task<void> setEnabled(bool value);
    // One send loop over the queue (runs only when no other loop runs).
    QCoro::Task<void> flush();

    bool isEnabled() const { return enabled_; }
    bool isInitialized() const { return initialised_; }
    bool isFlushing() const { return flushing_; }
    const QString& endpoint() const { return endpoint_; }
    const QString& installId() const { return installId_; }
    const QString& version() const { return version_; }
    const std::optional<QString>& currentScreen() const { return currentScreen_; }
    const QList<QueuedCrashReport>& queue() const { return queue_; }
    QList<Breadcrumb> breadcrumbs() const { return breadcrumbs_.entries(); }

    // Called by the navigator observer for every change of the root navigator's stack.
    void recordNavigation(const QString& screen, const QString& message);
    std::shared_ptr<BreadcrumbNavigatorObserver> navigatorObserver();

    // Scrubs the home folder and the user's name (in paths), e-mail addresses, JSON web tokens,
    // bearer tokens and long key-like runs.
    static QString redact(const QString& text);
    // Replaces the home folder `home` by "~" and the account name `userName` (3 characters or
    // more) where it is a whole segment of a path by "[user]".
    static QString scrubUserPaths(const QString& text, const QString& home, const QString& userName);
    // SHA-256 (hex) over the class name and the stack's frames without numbers and arguments.
    static QString fingerprint(const QString& stackTrace, const QString& className);
    // The retry delay after `attempts` failed sends (clamped to 1..6).
    static std::chrono::seconds retryDelay(int attempts);

    static constexpr int kMaxQueued = 50;
    static constexpr std::chrono::seconds kRateLimitDelay{60};
    static constexpr std::chrono::seconds kSendTimeout{15};

private:
    enum class SendOutcome { success, rateLimited, permanentFailure, retryable };

    nlohmann::ordered_json buildReport(std::exception_ptr error, const QString& stackTrace) const;
    QString makeInstallId();
    static QString osVersionText();
    void loadQueue();
    void saveQueue();
    void enqueue(QueuedCrashReport report);
    bool isStale(const QueuedCrashReport& report) const;
    void removeQueued(quint64 serial);
    QCoro::Task<SendOutcome> send(nlohmann::ordered_json body);
    void installHooks();
    Preferences& preferences() const;
    QDateTime now() const;

    CrashReporterEnvironment env_;
    QString endpoint_;
    QString app_;
    bool enabled_ = true;
    bool initialised_ = false;
    QString version_ = QStringLiteral("unknown");
    QString osVersion_;
    QString installId_;
    std::optional<QString> currentScreen_;
    BreadcrumbLog breadcrumbs_;
    QList<QueuedCrashReport> queue_;
    // The retry of the queue: one timer, which the send loop it starts may arm again.
    std::unique_ptr<Timer> retryTimer_;
    bool flushing_ = false;
    std::shared_ptr<BreadcrumbNavigatorObserver> navigatorObserver_;
    std::unique_ptr<PinnedHttpClient> client_;
    quint64 nextSerial_ = 1;
};

}  // namespace lockmere
