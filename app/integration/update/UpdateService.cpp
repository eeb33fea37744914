/*
 * Carries an update from the version request to the started installer. checkForUpdate() turns the
 * server's JSON into an UpdateInfo, downloadInstaller() streams that installer to disk while
 * hashing it, and launchInstallerAndExit() takes the resulting path and digest, checks both again
 * and starts the file. The check reports failures as no answer, whereas the other two throw,
 * mostly as UpdateException. Everything outside the class, such as client, folder, version, timers
 * and exit, comes from the UpdateEnvironment it was built with.
 */
#include "app/integration/update/UpdateService.h"

#include "app/core/errors/FailureLog.h"
#include "app/core/vault/Completion.h"
#include "app/integration/IntegrationLog.h"
#include "app/integration/update/InstallerStart.h"
#include "app/integration/update/UpdateException.h"
#include "app/integration/update/VersionCompare.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace lockmere {

namespace {

// The version reply is a few lines; anything larger is not one.
constexpr qsizetype kMaxVersionReplyBytes = 64 * 1024;
constexpr int kMaxJsonDepth = 8;
const QString kFallbackName = QStringLiteral("lockmere-installer");

std::optional<nlohmann::json> parseObject(const QString& text) {
    // Values nested deeper than any reply needs are dropped while parsing.
    const nlohmann::json::parser_callback_t shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        return depth <= kMaxJsonDepth;
    };
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // fails the object test below just as a bare array or number does.
    nlohmann::json value = nlohmann::json::parse(text.toStdString(), shallow, false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

// A value of another type counts as missing: `"version": 5` gives the fallback, not "5".
QString textOr(const nlohmann::json& object, const char* key, QString fallback = {}) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

// Empty when the file cannot be opened or read. The caller compares the result with a non-empty
// digest, so a read error counts as a changed file.
QString fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool sameFileName(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// The file's canonical path when it exists (links resolved), else its cleaned absolute path.
QString canonicalOrAbsolute(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A transport failure of the download as the update failure it is.
[[noreturn]] void rethrowAsUpdateFailure(std::exception_ptr error) {
    // An UpdateException passes unchanged, an error with a known kind becomes one of that kind,
    // and anything else travels on as it was.
    try {
        std::rethrow_exception(error);
    } catch (const UpdateException&) {
        throw;
    } catch (const std::exception& e) {
        const std::optional<UpdateFailure> failure = UpdateException::failureOf(e);
        if (!failure)
            throw;
        throw UpdateException(*failure, QString::fromUtf8(e.what()));
    }
}

// Expects paths that are already resolved, as it compares text alone. The added slash keeps
// sibling folders apart: for "/dl" the prefix is "/dl/", which "/dl/a.exe" starts with but
// "/dl2/a.exe" does not. The folder itself also passes; the caller's isFile() test then turns it
// away.
bool liesInside(const QString& file, const QString& folder) {
    if (sameFileName(file, folder))
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return sameFileName(file.left(prefix.size()), prefix);
}

}  // namespace

UpdateEnvironment UpdateEnvironment::standard() {
    UpdateEnvironment env;
    env.httpClient = [] { return createPinnedHttpClient(); };
    env.apiBaseUrl = [] { return CloudConfig::current().baseUrl(); };
    // "1.4.0+27" gives "1.4.0"; a version without "+" is taken whole.
    env.currentVersion = [] {
        // The shell program sets its product version "<version>+<build>" before it loads us.
        return QCoreApplication::applicationVersion().trimmed().section(QLatin1Char('+'), 0, 0);
    };
    env.downloadFolder = [] { return installerDownloadFolder(); };
    env.startInstaller = [](const QString& path) { return startInstallerProgram(path); };
    // Elsewhere `exit` stays empty, which launchInstallerAndExit() reads as "keep running".
    if (installerStartEndsProgram())
        env.exit = [](int code) { QCoreApplication::exit(code); };
    return env;
}

UpdateService::UpdateService(UpdateEnvironment environment) : environment_(std::move(environment)) {}

// Gives none for every failure: no connection, another status than 200, an oversized or malformed
// reply, or no version in it. Errors end in the log, so callers need no handler for them.
QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate() {
    try {
        std::unique_ptr<PinnedHttpClient> client = environment_.httpClient();
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(environment_.apiBaseUrl() + QStringLiteral("/version"));
        request.headers = {{"Accept", "application/json"}};
        request.timeout = environment_.checkTimeout;
        request.maxReplyBytes = kMaxVersionReplyBytes;
        QCoro::Task<HttpReply> sending = client->send(std::move(request));
        const HttpReply reply = co_await std::move(sending);
        client.reset();
        if (reply.status != 200 || reply.body.size() > kMaxVersionReplyBytes)
            co_return std::nullopt;
        const std::optional<nlohmann::json> body = parseObject(reply.text());
        if (!body)
            co_return std::nullopt;
        UpdateInfo info;
        info.latestVersion = textOr(*body, "version");
        if (info.latestVersion.isEmpty())
            co_return std::nullopt;
        info.currentVersion = environment_.currentVersion();
        info.releaseNotes = textOr(*body, "releaseNotes");
        if (const auto windows = body->find("windows"); windows != body->end() && windows->is_object()) {
            info.exeUrl = textOr(*windows, "exe");
            // A missing digest does not hide the update here; downloadInstaller() refuses such an
            // installer later.
            if (const auto digest = windows->find("exeSha256"); digest != windows->end() && digest->is_string())
                info.exeSha256 = QString::fromStdString(digest->get<std::string>());
        }
        // Equal versions and a server that lags behind both give false. So does a newer version
        // without a URL, although `latestVersion` is filled in.
        info.available = compareVersions(info.currentVersion, info.latestVersion) < 0 && !info.exeUrl.isEmpty();
        co_return info;
    } catch (const std::exception& e) {
        logUpdateFailure(QStringLiteral("[UpdateService] check"), e);
    } catch (...) {
        logFailure(lcUpdate(), QStringLiteral("[UpdateService] check"), std::current_exception());
    }
    co_return std::nullopt;
}

// Replaces each disallowed character by one "_", so "Setup (2).exe" becomes "Setup__2_.exe". No
// separator survives, which keeps the name inside the folder it is joined to.
QString UpdateService::_sanitizeInstallerFileName(const QString& name) {
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        const bool allowed = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                             c == QLatin1Char('_') || c == QLatin1Char('-');
        result.append(allowed ? c : QLatin1Char('_'));
    }
    // Cuts at the front so that the extension at the end survives.
    if (result.size() > 128)
        result = result.right(128);
    // "." and ".." name folders, not files.
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return kFallbackName;
    return result;
}

// Takes its arguments by value because the coroutine outlives the call expression. The returned
// file has matched the announced digest; on every failure after the file was created, it is
// removed before the exception leaves.
QCoro::Task<DownloadedInstaller> UpdateService::downloadInstaller(UpdateInfo info,
                                                                  std::function<void(double)> onProgress) {
    if (!info.available || info.exeUrl.isEmpty())
        throw UpdateException(UpdateFailure::unavailable, QStringLiteral("No update to download"));
    const QUrl url(info.exeUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UpdateException(UpdateFailure::refusedUrl, QStringLiteral("Refusing non-HTTPS update URL"));

    const std::optional<QString> folder = environment_.downloadFolder();
    if (!folder)
        throw UpdateException(UpdateFailure::storage, QStringLiteral("No download folder"));
    // The last segment of the path as sent, decoded only then: an encoded "/" stays in the name
    // (and becomes "_" below).
    QString name = QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1).toLatin1());
    // An address whose path is empty or ends in "/" has no last segment.
    if (name.isEmpty())
        name = kFallbackName;
    // A last segment "a%2Fb.exe" was decoded to "a/b.exe" and becomes "a_b.exe" here.
    const QString target = QDir(*folder).filePath(_sanitizeInstallerFileName(name));
    // exists() follows links and is false for a dangling one, hence the second test. A leftover of
    // an earlier download must go, or the NewOnly open below would fail.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        QFile::remove(target);

    QFile file(target);
    // A file that appeared since is not written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw UpdateException(UpdateFailure::storage, QStringLiteral("Cannot create ") + target);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    qint64 received = 0;
    // The handlers stop the transfer by returning false and note their reason here. Whatever
    // stream() then returns or throws, this reason is reported first.
    std::optional<UpdateException> failure;
    std::exception_ptr transport;
    int status = 0;
    const qint64 cap = environment_.maxInstallerBytes;
    // Rejects an announced length above the cap before any data is written. An unknown length
    // given as -1 leaves `total` at 0, and then no intermediate progress is reported.
    auto onHeaders = [&](int code, qint64 length) {
        if (code != 200)
            return false;
        if (length > cap) {
            failure.emplace(UpdateFailure::size, QStringLiteral("Installer larger than allowed"));
            return false;
        }
        total = qMax<qint64>(length, 0);
        return true;
    };
    auto onChunk = [&](QByteArrayView chunk) {
        // Counted as well as announced, because the length can be absent or wrong. A file of
        // exactly `cap` bytes is still accepted.
        received += chunk.size();
        if (received > cap) {
            failure.emplace(UpdateFailure::size, QStringLiteral("Installer larger than allowed"));
            return false;
        }
        if (file.write(chunk.data(), chunk.size()) != chunk.size()) {
            failure.emplace(UpdateFailure::storage, QStringLiteral("Cannot write ") + target);
            return false;
        }
        // Hashing the chunks as they are written gives the digest at the end without reading the
        // file again.
        hash.addData(chunk);
        // With 200 bytes announced, 50 received report 0.25. qMin holds the value at 1.0 if more
        // arrives than was announced.
        if (total > 0 && onProgress)
            onProgress(qMin(1.0, double(received) / double(total)));
        return true;
    };
    try {
        std::unique_ptr<PinnedHttpClient> client = environment_.httpClient();
        HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.timeout = environment_.stallTimeout;
        // Both handlers refer to locals of this coroutine, which stay alive because the transfer
        // is awaited here.
        QCoro::Task<int> transfer = client->stream(std::move(request), onHeaders, onChunk);
        status = co_await std::move(transfer);
    } catch (...) {
        // Kept for later so that the file is closed and removed before any error is raised.
        transport = std::current_exception();
    }
    // Buffered data may fail to reach the disk only now, for example when it is full, so the
    // result counts like a failed write.
    const bool flushed = file.flush();
    file.close();
    if (transport || failure || status != 200 || !flushed) {
        QFile::remove(target);
        if (failure)
            throw *failure;
        if (transport)
            rethrowAsUpdateFailure(transport);
        if (status != 200)
            throw UpdateException(UpdateFailure::network,
                                  QStringLiteral("Download failed: HTTP %1 (%2)").arg(status).arg(info.exeUrl));
        throw UpdateException(UpdateFailure::storage, QStringLiteral("Cannot write ") + target);
    }

    const QString digest = QString::fromLatin1(hash.result().toHex());
    if (!info.exeSha256 || info.exeSha256->isEmpty()) {
        QFile::remove(target);
        throw UpdateException(UpdateFailure::integrity,
                              QStringLiteral("Update-Server lieferte keine SHA-256-Prüfsumme — Installation aus "
                                             "Sicherheitsgründen abgebrochen."));
    }
    // The server may announce upper-case digits while toHex() gives lower-case ones.
    if (info.exeSha256->toLower() != digest) {
        QFile::remove(target);
        throw UpdateException(UpdateFailure::integrity,
                              QStringLiteral("SHA-256 mismatch: expected %1, got %2").arg(*info.exeSha256, digest));
    }
    // Reported after the digest has matched, and also when the length was unknown and no earlier
    // value was sent.
    if (onProgress)
        onProgress(1.0);
    co_return DownloadedInstaller{target, digest};
}

// Repeats the checks on place, existence and content right before the start, since time has passed
// since the download. The first one that fails throws and nothing is started.
QCoro::Task<void> UpdateService::launchInstallerAndExit(DownloadedInstaller installer) {
    const std::optional<QString> folder = environment_.downloadFolder();
    if (!folder)
        throw UpdateException(UpdateFailure::launch, QStringLiteral("Installer outside temp dir refused"));
    // Both sides are resolved first: a link in the folder that points elsewhere is refused, while
    // a folder that is itself reached through a link still matches.
    if (!liesInside(canonicalOrAbsolute(installer.path), canonicalOrAbsolute(*folder)))
        throw UpdateException(UpdateFailure::launch, QStringLiteral("Installer outside temp dir refused"));
    if (!QFileInfo(installer.path).isFile())
        throw UpdateException(UpdateFailure::unavailable, QStringLiteral("Installer no longer exists"));
    // Hashed again: the file may have been swapped since the download.
    if (installer.sha256.isEmpty() || fileSha256(installer.path) != installer.sha256.toLower())
        throw UpdateException(UpdateFailure::integrity, QStringLiteral("Installer changed after download"));
    if (!environment_.startInstaller(installer.path))
        throw UpdateException(UpdateFailure::launch, QStringLiteral("Installer could not be started"));
    // Without an exit function the work ends once the installer was handed over, and the program
    // keeps running.
    if (!environment_.exit)
        co_return;
    // Declared before the timer and so destroyed after it, because the timer's callback holds a
    // reference to it. The await suspends the coroutine without blocking the event loop that the
    // timer needs.
    Completion waited;
    const std::unique_ptr<Timer> delay = environment_.timers->create([&waited] { waited.complete(); });
    delay->start(environment_.exitDelay);
    co_await waited;
    environment_.exit(0);
}

}  // namespace lockmere
