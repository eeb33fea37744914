#pragma once

// An update service wired to a loopback HTTPS stand-in whose certificate is pinned, a private
// download folder, and a recorded installer start and exit.

#include "app/integration/update/UpdateService.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "tests/support/TestSupport.h"
#include "tools/update_standin/UpdateStandIn.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lockmere::test {

class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::UpdateStandIn>(identity);
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("downloads")));
        folder = QDir(temp.path()).filePath(QStringLiteral("downloads"));
    }

    UpdateEnvironment environment() {
        UpdateEnvironment env;
        const QString pin = identity.pin();
        env.httpClient = [this, pin] {
            return createPinnedHttpClient(QStringLiteral("127.0.0.1"), QStringList{pin}, timers);
        };
        const int port = server->port();
        env.apiBaseUrl = [port] { return QStringLiteral("https://127.0.0.1:%1/api").arg(port); };
        env.currentVersion = [this] { return currentVersion; };
        env.downloadFolder = [this]() -> std::optional<QString> { return folder; };
        env.startInstaller = [this](const QString& path) {
            started << path;
            return startSucceeds;
        };
        env.exit = [this](int code) { exitCodes << code; };
        env.timers = &timers;
        env.checkTimeout = checkTimeout;
        env.stallTimeout = stallTimeout;
        env.maxInstallerBytes = maxInstallerBytes;
        return env;
    }

    UpdateService service() { return UpdateService(environment()); }

    // An available update whose installer is served at `path` with its true digest.
    UpdateInfo offer(const QByteArray& path, const QByteArray& installer) {
        server->answer(path, standin::UpdateReply{200, installer});
        UpdateInfo info;
        info.available = true;
        info.currentVersion = currentVersion;
        info.latestVersion = QStringLiteral("9.0.0");
        info.exeUrl = server->url(QString::fromLatin1(path));
        info.exeSha256 = sha256(installer);
        return info;
    }

    static QString sha256(const QByteArray& data) {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    }

    // Waits until the stand-in has seen request number `count` of `path`, then moves the clock
    // by `step` (past a time limit of the request).
    void advanceOnceRequested(const QByteArray& path, int count, std::chrono::milliseconds step) {
        ASSERT_TRUE(waitUntil([&] { return server->count(path) >= count; }));
        timers.advance(step);
    }

    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    ManualTimers timers;  // the time limits of requests and the delay before the exit
    standin::TestCertificate identity;
    std::unique_ptr<standin::UpdateStandIn> server;
    QTemporaryDir temp;
    QString folder;
    QString currentVersion = QStringLiteral("1.8.6");
    std::chrono::milliseconds checkTimeout{10000};
    std::chrono::milliseconds stallTimeout{60000};
    qint64 maxInstallerBytes = qint64(1) << 30;
    bool startSucceeds = true;
    QStringList started;
    QList<int> exitCodes;
};

}  // namespace lockmere::test
