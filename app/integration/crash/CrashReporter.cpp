/*
 * Turns exceptions into redacted JSON reports and posts them to the crash report host. init()
 * reads the settings and the stored queue; until it has succeeded, report() does nothing. From
 * then on report() builds a body, puts it into a bounded queue that is also kept in the
 * preferences, and starts flush(), which sends the oldest report first and leaves the rest to a
 * retry timer after a failure that may pass. Navigation steps are gathered separately and go into
 * each report built later. Errors inside the reporter are mostly swallowed, since it runs while
 * another error is being handled.
 */
#include "app/integration/crash/CrashReporter.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/integration/crash/BreadcrumbNavigatorObserver.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/ui/navigation/FrameworkErrors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocale>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace lockmere {

namespace {

const QString kEnabledKey = QStringLiteral("crash_reporter.enabled");
const QString kQueueKey = QStringLiteral("crash_reporter.queue");
const QString kSeedKey = QStringLiteral("crash_reporter.app_id_seed");
constexpr qint64 kMaxAgeMs = 24LL * 60 * 60 * 1000;

// The account's name as the system knows it; else the home folder's last segment.
QString localUserName() {
    // The first variable that is set and not empty wins.
    for (const char* variable : {"USER", "USERNAME", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QDir(QDir::homePath()).dirName();
}

// Set only by instance(). init() compares against it, so that a reporter built directly with its
// own environment leaves the process-wide hooks alone.
CrashReporter* processInstance = nullptr;

// __cxa_demangle returns a malloc'ed buffer, which must go back through free(), or null on
// failure. In that case the raw name is used, and free(nullptr) does nothing.
QString demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString text = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return text;
}

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

CrashReporter& CrashReporter::instance() {
    // The static initialiser runs once, even with several threads calling, and sets
    // processInstance before the caller can reach init().
    static CrashReporter* reporter = [] {
        auto* made = new CrashReporter;  // lives as long as the process
        processInstance = made;
        return made;
    }();
    return *reporter;
}

CrashReporter::CrashReporter(CrashReporterEnvironment environment) : env_(std::move(environment)) {
    Timers& timers = env_.timers ? *env_.timers : Timers::system();
    // The timer is only created here; flush() starts it after a failed send.
    retryTimer_ = timers.create([this] { runDetached(flush(), QStringLiteral("CrashReporter.flush")); });
    try {
        client_ = env_.makeClient ? env_.makeClient() : createPinnedHttpClient(CloudConfig::current().crashReportHost);
    } catch (...) {
        client_.reset();  // without a client every send counts as retryable
    }
}

CrashReporter::~CrashReporter() = default;

Preferences& CrashReporter::preferences() const {
    return env_.preferences ? env_.preferences() : Platform::preferences();
}

QDateTime CrashReporter::now() const { return env_.now ? env_.now() : QDateTime::currentDateTime(); }

// Can be called again without effect once it has succeeded.
QCoro::Task<void> CrashReporter::init() {
    if (initialised_)
        co_return;
    try {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(CloudConfig::current().crashReportHost);
        if (env_.port)
            url.setPort(*env_.port);
        url.setPath(QStringLiteral("/api/crash-reports"));
        endpoint_ = url.toString();
        app_ = QStringLiteral("lockmere");
        enabled_ = preferences().boolean(kEnabledKey).value_or(true);
        installId_ = makeInstallId();
        // A version from the environment comes before the application's own; if the result is
        // empty, version_ keeps its initial value.
        const QString version = env_.version.value_or(QCoreApplication::applicationVersion().trimmed());
        if (!version.isEmpty())
            version_ = version;
        osVersion_ = osVersionText();
        if (osVersion_.isEmpty())
            osVersion_ = QStringLiteral("windows");
        // Must come before initialised_ is set: report() adds nothing until then, so the stored
        // reports stay ahead of this run's new ones.
        loadQueue();
        if (this == processInstance)
            installHooks();
        initialised_ = true;
    } catch (...) {
        // The reporter stays off for this run; nothing of it may stop the program.
        co_return;
    }
    // Sends what an earlier run has left in the queue.
    runDetached(flush(), QStringLiteral("CrashReporter.flush"));
}

// Routes two sources into report(): errors from the framework hook and errors of detached tasks.
// The context or tag takes the place of the stack trace there. The lambdas capture nothing and go
// through instance(), so they hold no pointer to a particular reporter.
void CrashReporter::installHooks() {
    Environment::current().part<FrameworkErrors::HookSlot>().hook = [](std::exception_ptr error,
                                                                       const QString& context) {
        // The hook slot holds a single function, so this one has to present the error itself as
        // well as report it.
        FrameworkErrors::present(error, context);
        CrashReporter::instance().report(error, context);
    };
    setDetachedErrorSink(
        [](std::exception_ptr error, const QString& tag) { CrashReporter::instance().report(error, tag); });
}

// Nothing may be thrown from here, because the callers are already dealing with an error; a report
// that cannot be built is dropped.
void CrashReporter::report(std::exception_ptr error, const QString& stackTrace) {
    try {
        if (!enabled_ || !initialised_ || endpoint_.isEmpty())
            return;
        QueuedCrashReport queued;
        queued.body = buildReport(error, stackTrace);
        queued.queuedAt = now();
        // Saved before the sending starts, so the report is still there in the next run if the
        // process ends first.
        enqueue(std::move(queued));
        // Returns at once when a flush is already running; that one goes on until the queue is
        // empty or a send has to be retried.
        runDetached(flush(), QStringLiteral("CrashReporter.flush"));
    } catch (...) {
    }
}

// An exception_ptr can only be examined by rethrowing it. A null pointer, or a thrown value that
// is not a std::exception, keeps the two "unknown" texts.
nlohmann::ordered_json CrashReporter::buildReport(std::exception_ptr error, const QString& stackTrace) const {
    QString message = QStringLiteral("unknown error");
    QString type = QStringLiteral("unknown");
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = errorText(e);
        // `e` is a reference to a polymorphic type, so typeid gives the class actually thrown and
        // not std::exception.
        type = demangled(typeid(e).name());
    } catch (...) {
    }

    nlohmann::ordered_json body;
    body["app"] = utf8(app_);
    body["version"] = utf8(version_);
    body["platform"] = "windows";
    if (!osVersion_.isEmpty())
        body["os_version"] = utf8(osVersion_);
    nlohmann::ordered_json errorJson;
    errorJson["message"] = utf8(redact(message));
    errorJson["type"] = utf8(type);
    errorJson["stack_trace"] = utf8(redact(stackTrace));
    body["error"] = errorJson;
    // Created as an array explicitly, so that no breadcrumbs give [] and not null.
    nlohmann::ordered_json crumbs = nlohmann::ordered_json::array();
    for (const Breadcrumb& crumb : breadcrumbs_.entries())
        crumbs.push_back(crumb.toJson());
    body["breadcrumbs"] = crumbs;
    nlohmann::ordered_json context;
    context["app_id"] = utf8(installId_);
    // Brings both spellings to one form: "de-DE" becomes "de_DE".
    context["locale"] = utf8(QLocale::system().name().replace(QLatin1Char('-'), QLatin1Char('_')));
    // The key is left out until a first navigation has been recorded.
    if (currentScreen_)
        context["screen"] = utf8(*currentScreen_);
    body["context"] = context;
    body["fingerprint"] = utf8(fingerprint(stackTrace, type));
    return body;
}

QString CrashReporter::scrubUserPaths(const QString& text, const QString& home, const QString& userName) {
    // A whole name: "/home/anna" is not the start of "/home/annabel".
    static const QString wholeName = QStringLiteral("(?![A-Za-z0-9_.\\-])");
    QString result = text;
    // The home folder first, with either separator (a Windows path may come with both).
    const QString cleanHome = QDir::cleanPath(home);
    // A home of "/" would otherwise turn separators all over the text into "~"; an empty home is
    // skipped as well.
    if (cleanHome.size() > 1) {
        // For the home C:/Users/anna both "C:/Users/anna/x" and "C:\Users\anna\x" lose the front
        // part, giving "~/x" and "~\x".
        for (const QString& form : {cleanHome, QString(cleanHome).replace(QLatin1Char('/'), QLatin1Char('\\'))})
            result.replace(QRegularExpression(QRegularExpression::escape(form) + wholeName), QStringLiteral("~"));
    }
    // The name as a folder of other paths (another home layout, a temp folder); too short a
    // name would take pieces of ordinary folder names with it.
    if (userName.size() >= 3) {
        // The lookbehind demands a separator before the name but does not consume it:
        // "D:\Temp\Anna\log" becomes "D:\Temp\[user]\log". A name in running text stays.
        const QRegularExpression name(QStringLiteral("(?<=[/\\\\])") + QRegularExpression::escape(userName) + wholeName,
                                      QRegularExpression::CaseInsensitiveOption);
        result.replace(name, QStringLiteral("[user]"));
    }
    return result;
}

QString CrashReporter::redact(const QString& text) {
    if (text.isEmpty())
        return text;
    // Bearer tokens are taken with the whole token alphabet (with "~", "+", "/" and padding),
    // and long runs also in the URL-safe base64 alphabet: a key or token must not survive in
    // pieces.
    static const QRegularExpression email(QStringLiteral("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}"));
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_\\-]+\\.[A-Za-z0-9_\\-]+\\.[A-Za-z0-9_\\-]+"));
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+[A-Za-z0-9_\\-\\.~+/]+=*"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Runs of 32 characters or more; a SHA-256 digest in hex, with its 64, is caught too.
    static const QRegularExpression keyLike(QStringLiteral("[A-Za-z0-9+/_\\-]{32,}={0,2}"));
    // Paths go first: "/" belongs to the alphabet of keyLike, so a long path could be taken as one
    // run before the home folder in it was recognised.
    QString result = scrubUserPaths(text, QDir::homePath(), localUserName());
    result.replace(email, QStringLiteral("[email-redacted]"));
    // Before the bearer rule: "Bearer eyJ..." turns into "Bearer [jwt-redacted]", which that rule
    // then leaves alone because "[" is not a token character.
    result.replace(jwt, QStringLiteral("[jwt-redacted]"));
    result.replace(bearer, QStringLiteral("Bearer [redacted]"));
    // Last, because it would replace the long parts of a JWT one by one and so keep the rule for
    // whole tokens from matching.
    result.replace(keyLike, QStringLiteral("[base64-redacted]"));
    return result;
}

// Hashes the trace without the parts that change between builds or calls, so that the same error
// gets the same value. "#3  Foo::bar (a.cpp:12)" is reduced to "Foo::bar", and "main.cpp:42:7" to
// "main.cpp".
QString CrashReporter::fingerprint(const QString& stackTrace, const QString& className) {
    static const QRegularExpression frameNumber(QStringLiteral("^#\\d+\\s+"));
    static const QRegularExpression parenthesised(QStringLiteral("\\s*\\([^)]*\\)\\s*"));
    static const QRegularExpression position(QStringLiteral(":\\d+(?::\\d+)?\\b"));
    // The class name comes first, so errors of different types differ even with an empty trace.
    QString text = className + QLatin1Char('\n');
    for (const QString& raw : stackTrace.split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = frameNumber.match(line);
        if (match.hasMatch())
            line.remove(match.capturedStart(), match.capturedLength());
        line.replace(parenthesised, QStringLiteral(" "));
        line.remove(position);
        line = line.trimmed();
        if (!line.isEmpty())
            text += line + QLatin1Char('\n');
    }
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The delay for the given number of failed attempts: 1 gives 5 seconds, 4 gives 60, and from 6 on
// it stays at 900. Values below 1 count as 1, which keeps the index inside the table.
std::chrono::seconds CrashReporter::retryDelay(int attempts) {
    static constexpr std::chrono::seconds table[] = {std::chrono::seconds(5),   std::chrono::seconds(10),
                                                     std::chrono::seconds(30),  std::chrono::seconds(60),
                                                     std::chrono::seconds(300), std::chrono::seconds(900)};
    return table[std::clamp(attempts, 1, 6) - 1];
}

// The random seed is created once and stays in the preferences; reports carry only the hash made
// from it. If the stored seed is lost, the installation gets a new id.
QString CrashReporter::makeInstallId() {
    QString seed = preferences().string(kSeedKey).value_or(QString());
    if (seed.isEmpty()) {
        seed = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences().setValue(kSeedKey, seed);
    }
    const QByteArray digest =
        QCryptographicHash::hash((seed + QStringLiteral(":lockmere")).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

// Gives a text such as "Windows 22H2 (10.0)"; the middle part comes from the registry and is empty
// where the value does not exist.
QString CrashReporter::osVersionText() {
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    QString displayVersion;
#ifdef Q_OS_WIN
    const QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                        QSettings::NativeFormat);
    displayVersion = key.value(QStringLiteral("DisplayVersion")).toString();
#endif
    return QStringLiteral("Windows ") + displayVersion + QStringLiteral(" (") + QString::number(os.majorVersion()) +
           QLatin1Char('.') + QString::number(os.minorVersion()) + QLatin1Char(')');
}

// Exactly 24 hours is still fresh. A time in the future, after the clock was set back, gives a
// negative age and is not stale either.
bool CrashReporter::isStale(const QueuedCrashReport& report) const {
    return report.queuedAt.msecsTo(now()) > kMaxAgeMs;
}

// Takes over the stored reports in their order, leaving out stale ones and stopping at the limit.
void CrashReporter::loadQueue() {
    const std::optional<QString> stored = preferences().string(kQueueKey);
    if (!stored || stored->isEmpty())
        return;
    try {
        const nlohmann::ordered_json list = json::parse(stored->toStdString());
        if (!list.is_array())
            throw std::invalid_argument("crash report queue is not a list");
        for (const auto& element : list) {
            QueuedCrashReport report = QueuedCrashReport::fromJson(element);
            if (isStale(report))
                continue;
            if (queue_.size() >= kMaxQueued)
                break;
            // Serials are handed out anew in each run; they only have to be unique within queue_.
            report.serial = nextSerial_++;
            queue_.append(std::move(report));
        }
    } catch (...) {
        // Unreadable data is removed so that the next start does not fail on it again. Reports
        // read before the bad element stay in queue_ and are written back with the next save.
        try {
            preferences().remove(kQueueKey);
        } catch (...) {
        }
    }
}

// Writes the whole list each time. If that fails, the reports are still sent from memory during
// this run.
void CrashReporter::saveQueue() {
    try {
        if (queue_.isEmpty()) {
            preferences().remove(kQueueKey);
            return;
        }
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QueuedCrashReport& report : queue_)
            list.push_back(report.toJson());
        preferences().setValue(kQueueKey, QString::fromStdString(list.dump()));
    } catch (...) {
    }
}

void CrashReporter::enqueue(QueuedCrashReport report) {
    // When full, the oldest report makes room. It may be the one that flush() is sending at that
    // moment, which is why flush() looks it up by serial and not by position.
    if (queue_.size() >= kMaxQueued)
        queue_.removeFirst();
    report.serial = nextSerial_++;
    queue_.append(std::move(report));
    saveQueue();
}

// Does nothing when the serial is no longer in the queue.
void CrashReporter::removeQueued(quint64 serial) {
    for (qsizetype i = 0; i < queue_.size(); ++i) {
        if (queue_[i].serial == serial) {
            queue_.removeAt(i);
            return;
        }
    }
}

QCoro::Task<void> CrashReporter::flush() {
    // One flush at a time: a second one would send the same first report again while the other
    // waits for its reply.
    if (flushing_ || !enabled_ || queue_.isEmpty())
        co_return;
    flushing_ = true;
    try {
        while (!queue_.isEmpty()) {
            // A copy, because the queue can change during the await and a reference into it would
            // dangle.
            const QueuedCrashReport oldest = queue_.first();
            if (isStale(oldest)) {
                removeQueued(oldest.serial);
                saveQueue();
                continue;
            }
            const SendOutcome outcome = co_await send(oldest.body);
            // A permanent failure is dropped like a success: the same body would be refused again
            // and would hold up the reports behind it.
            if (outcome == SendOutcome::success || outcome == SendOutcome::permanentFailure) {
                removeQueued(oldest.serial);
                saveQueue();
                continue;
            }
            // Kept for a retry; switching off meanwhile has already discarded it.
            int attempts = 0;
            // The count goes to the queued report itself, not to the copy, so that saveQueue()
            // works on the new value.
            for (QueuedCrashReport& queued : queue_) {
                if (queued.serial == oldest.serial)
                    attempts = ++queued.attempts;
            }
            if (attempts == 0)
                break;
            saveQueue();
            // A rate limit has its own fixed delay; other failures wait longer with each attempt
            // of this report.
            retryTimer_->start(outcome == SendOutcome::rateLimited ? kRateLimitDelay : retryDelay(attempts));
            // The rest of the queue waits too, so the reports behind this one are not tried until
            // the next flush.
            break;
        }
    } catch (...) {
    }
    // Reached after an exception as well; if the flag stayed set, no later flush would send
    // anything.
    flushing_ = false;
}

QCoro::Task<CrashReporter::SendOutcome> CrashReporter::send(nlohmann::ordered_json body) {
    try {
        if (!client_)
            co_return SendOutcome::retryable;
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(endpoint_);
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(body.dump());
        request.timeout = kSendTimeout;
        const HttpReply reply = co_await client_->send(std::move(request));
        if (reply.status >= 200 && reply.status <= 299)
            co_return SendOutcome::success;
        // Has to be tested before the 4xx range, which contains 429 and would have the report
        // dropped.
        if (reply.status == 429)
            co_return SendOutcome::rateLimited;
        if (reply.status >= 400 && reply.status <= 499)
            co_return SendOutcome::permanentFailure;
        // What is left, such as a 503 or a redirect, is tried again later.
        co_return SendOutcome::retryable;
    } catch (...) {
        co_return SendOutcome::retryable;
    }
}

QCoro::Task<void> CrashReporter::setEnabled(bool value) {
    // Set before the write, so the choice holds for this run even if it cannot be stored.
    enabled_ = value;
    try {
        preferences().setValue(kEnabledKey, value);
    } catch (...) {
    }
    // Switching off discards the waiting reports in memory and in the preferences. A request
    // already on its way is not cancelled; flush() then finds no report with its serial and starts
    // no retry.
    if (!value) {
        queue_.clear();
        saveQueue();
        retryTimer_->stop();
    }
    // Nothing is awaited here, so this is the statement that makes the function a coroutine.
    co_return;
}

// Does not look at enabled_, so that steps taken while reporting was off are there when it is
// switched on.
void CrashReporter::recordNavigation(const QString& screen, const QString& message) {
    currentScreen_ = screen;
    breadcrumbs_.add(Breadcrumb{now(), QStringLiteral("navigation"), message});
}

// Created on the first call and then shared, so that one observer keeps the route names for all
// callers.
std::shared_ptr<BreadcrumbNavigatorObserver> CrashReporter::navigatorObserver() {
    if (!navigatorObserver_)
        navigatorObserver_ = std::make_shared<BreadcrumbNavigatorObserver>(this);
    return navigatorObserver_;
}

}  // namespace lockmere
