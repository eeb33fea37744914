/*
 * Drives the update service through its check, download and launch against a loopback HTTPS
 * server, and fixes what each step accepts and which error it ends with. A test first registers
 * the server's reply and sets the fixture's limits, because environment() copies the limits when a
 * service is built. Where a time limit matters, the task is started, the server is seen to receive
 * the request, the manual clock is moved, and the task is then run to its end. A download hands
 * its path and digest on to the launch, often to another service object. Table tests keep one
 * server and one folder for all their rows, so request counts grow from row to row.
 */
#include "app/integration/update/UpdateException.h"
#include "app/platform/network/TransportErrors.h"
#include "tests/integration/update/UpdateFixture.h"

#include <QFile>
#include <QFileInfo>

namespace lockmere::test {
namespace {

using standin::UpdateReply;

// Takes the service by value so that it lives until runTask has finished the coroutine working on
// it.
std::optional<UpdateInfo> check(UpdateService service) { return runTask(service.checkForUpdate()); }

// Separates "no usable answer" (no value at all) from "an answer without an update" (a value with
// `available` false). Wrong types in optional fields don't spoil a reply; a missing, empty or
// non-text version does.
TEST_F(UpdateFixture, CheckReadsTheVersionReply) {
    struct Case {
        const char* name;
        UpdateReply reply;
        bool answered;
        bool available = false;
        const char* exeUrl = "";
        std::optional<QString> digest = std::nullopt;
        const char* notes = "";
    };
    // 1.10.0 is newer than the fixture's 1.8.6 only when the parts are compared as numbers: as
    // text, "1.1" would sort before "1.8". The extra key "x" must not disturb the reading.
    const QByteArray full =
        R"({"version":"1.10.0","releaseNotes":"Neu","windows":{"exe":"https://h/x.exe","exeSha256":"AB"},"x":1})";
    // Only status 200 counts as an answer, so 201 fails despite a perfect body. The build suffix
    // in "1.8.6+60" doesn't make a version newer, and the installer's address is passed on even
    // when there is nothing to install.
    const Case cases[] = {
        {"newer with installer", UpdateReply::json(200, full), true, true, "https://h/x.exe", QStringLiteral("AB"),
         "Neu"},
        {"status 201", UpdateReply::json(201, full), false},
        {"status 500", UpdateReply::json(500, full), false},
        {"a list", UpdateReply::json(200, "[" + full + "]"), false},
        {"not JSON", UpdateReply::json(200, "<html>"), false},
        {"no version", UpdateReply::json(200, R"({"windows":{"exe":"https://h/x.exe"}})"), false},
        {"empty version", UpdateReply::json(200, R"({"version":""})"), false},
        {"numeric version", UpdateReply::json(200, R"({"version":2})"), false},
        {"newer without installer", UpdateReply::json(200, R"({"version":"2.0"})"), true, false},
        {"newer, windows not an object", UpdateReply::json(200, R"({"version":"2.0","windows":"x.exe"})"), true, false},
        {"newer, exe not a text", UpdateReply::json(200, R"({"version":"2.0","windows":{"exe":5}})"), true, false},
        {"same version", UpdateReply::json(200, R"({"version":"1.8.6","windows":{"exe":"https://h/x.exe"}})"), true,
         false, "https://h/x.exe"},
        {"same version, other build",
         UpdateReply::json(200, R"({"version":"1.8.6+60","windows":{"exe":"https://h/x"}})"), true, false,
         "https://h/x"},
        {"older version", UpdateReply::json(200, R"({"version":"1.8.5","windows":{"exe":"https://h/x.exe"}})"), true,
         false, "https://h/x.exe"},
        {"odd types count as empty",
         UpdateReply::json(200,
                           R"({"version":"1.9","releaseNotes":[1],"windows":{"exe":"https://h/x","exeSha256":7}})"),
         true, true, "https://h/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->answer("/api/version", c.reply);
        const std::optional<UpdateInfo> info = check(service());
        ASSERT_EQ(info.has_value(), c.answered);
        // Rows without an answer end here, since the fields below exist only in a value.
        if (!info)
            continue;
        EXPECT_EQ(info->available, c.available);
        EXPECT_EQ(info->currentVersion, QStringLiteral("1.8.6"));
        EXPECT_EQ(info->exeUrl, QString::fromLatin1(c.exeUrl));
        // The check hands the digest on as it was sent, "AB" included, without judging its form. A
        // digest of the wrong type becomes nullopt, not an empty text.
        EXPECT_EQ(info->exeSha256, c.digest);
        EXPECT_EQ(info->releaseNotes, QString::fromUtf8(c.notes));
    }
    // The headers are looked at once, on the request of the last row, as they don't depend on the
    // reply.
    const standin::UpdateStandIn::Request& request = server->requests().last();
    EXPECT_EQ(request.method, "GET");
    bool accepts = false;
    for (const auto& [name, value] : request.headers) {
        if (name.compare("Accept", Qt::CaseInsensitive) == 0)
            accepts = value == "application/json";
        // The check must go out without credentials.
        EXPECT_NE(name.toLower(), "authorization");
    }
    EXPECT_TRUE(accepts);
}

TEST_F(UpdateFixture, CheckWithoutAnswerYieldsNothing) {
    // A reply that never finishes runs into the check's time limit.
    UpdateReply silent = UpdateReply::json(200, R"({"version":"9.0"})");
    // The headers arrive but no byte of the body does, so only the time limit can end the
    // exchange.
    silent.stallAfter = 0;
    server->answer("/api/version", silent);
    UpdateService updater = service();
    QCoro::Task<std::optional<UpdateInfo>> waiting = updater.checkForUpdate();
    // The clock may move only once the request has arrived; the limit counts from the request, and
    // an earlier step could pass before it is running.
    advanceOnceRequested("/api/version", 1, checkTimeout);
    EXPECT_FALSE(runTask(std::move(waiting)).has_value());

    // An unpinned certificate ends the check before anything is sent.
    server->answer("/api/version", UpdateReply::json(200, R"({"version":"9.0"})"));
    UpdateEnvironment env = environment();
    env.httpClient = [] { return createPinnedHttpClient(QStringLiteral("127.0.0.1"), QStringList{"AAAA"}); };
    // The first half of the test has already left a request behind, so the count is compared with
    // this value and not with zero.
    const qsizetype before = server->requests().size();
    EXPECT_FALSE(runTask(UpdateService(env).checkForUpdate()).has_value());
    EXPECT_EQ(server->requests().size(), before);
}

TEST_F(UpdateFixture, DownloadHashesWhileWritingAndAcceptsAnUpperCaseDigest) {
    // At 200003 bytes the body is large enough to arrive in several pieces, and the different
    // ending would expose a lost or misplaced tail.
    const QByteArray installer = QByteArray(200000, 'x') + "end";
    UpdateInfo info = offer("/files/Lockmere-Setup.exe", installer);
    info.exeSha256 = info.exeSha256->toUpper();
    QList<double> progress;
    const DownloadedInstaller file =
        runTask(service().downloadInstaller(info, [&](double value) { progress << value; }));

    EXPECT_EQ(file.path, QDir(folder).filePath(QStringLiteral("Lockmere-Setup.exe")));
    // The result carries the digest in lower case although the offer gave it in upper case: it
    // comes from the received bytes, not from the offer.
    EXPECT_EQ(file.sha256, sha256(installer));
    QFile written(file.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), installer);
    // In Qt's permission flags 0x0070 is the group and 0x0007 everyone else, so the mask leaves
    // out the owner's bits.
    EXPECT_EQ(QFileInfo(file.path).permissions() & 0x0077, 0);  // nobody but the owner
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);
    // Progress may repeat a value but never go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(UpdateFixture, ProgressWithoutLengthStaysAtZeroUntilTheEnd) {
    const QByteArray installer(50000, 'y');
    UpdateInfo info = offer("/setup.exe", installer);
    // Overrides the reply set by offer() with one that has no length. Without a total no fraction
    // can be worked out, so the single report is the 1.0 at the end.
    server->answer("/setup.exe", UpdateReply{200, installer, "application/octet-stream", false, std::nullopt});
    QList<double> progress;
    runTask(service().downloadInstaller(info, [&](double value) { progress << value; }));
    EXPECT_EQ(progress, QList<double>{1.0});
}

// Every row spoils one thing in an otherwise valid offer, so the expected message can only come
// from that change.
TEST_F(UpdateFixture, RejectedDownloadsLeaveNoFile) {
    const QByteArray installer(4096, 'z');
    struct Case {
        const char* name;
        std::function<void(UpdateInfo&)> change;
        const char* message;  // start of the error's text; empty: a transport error
    };
    // A missing digest and an empty one are refused alike: an installer that can't be verified is
    // never kept. The mismatch text is compared only up to the first zeros of the expected digest.
    const Case cases[] = {
        {"digest differs", [](UpdateInfo& i) { i.exeSha256 = QString(64, QLatin1Char('0')); },
         "SHA-256 mismatch: expected 0000"},
        {"no digest", [](UpdateInfo& i) { i.exeSha256.reset(); }, "Update-Server lieferte keine SHA-256-Prüfsumme"},
        {"empty digest", [](UpdateInfo& i) { i.exeSha256 = QString(); },
         "Update-Server lieferte keine SHA-256-Prüfsumme"},
        {"status 404", [this](UpdateInfo& i) { i.exeUrl = server->url(QStringLiteral("/missing.exe")); },
         "Download failed: HTTP 404"},
        {"not available", [](UpdateInfo& i) { i.available = false; }, "No update to download"},
        {"no URL", [](UpdateInfo& i) { i.exeUrl.clear(); }, "No update to download"},
        {"plain http",
         [this](UpdateInfo& i) { i.exeUrl = QStringLiteral("http://127.0.0.1:%1/setup.exe").arg(server->port()); },
         "Refusing non-HTTPS update URL"},
        {"file URL", [](UpdateInfo& i) { i.exeUrl = QStringLiteral("file:///etc/passwd"); },
         "Refusing non-HTTPS update URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateInfo info = offer("/setup.exe", installer);
        c.change(info);
        const qsizetype requestsBefore = server->requests().size();
        try {
            runTask(service().downloadInstaller(info, {}));
            ADD_FAILURE() << "no error";
        } catch (const UpdateException& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        // The listing includes hidden files, so a partial file under a hidden name would be
        // noticed too.
        EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(u',').toStdString();
        // The message tells which rows must be refused from the offer alone. "HTTP 404" isn't
        // among them, because that error needs a request.
        if (QString::fromUtf8(c.message).startsWith(QStringLiteral("Refusing")) ||
            QString::fromUtf8(c.message).startsWith(QStringLiteral("No update"))) {
            EXPECT_EQ(server->requests().size(), requestsBefore);  // refused before anything was sent
        }
    }
}

TEST_F(UpdateFixture, StalledAndOversizedDownloadsAreGivenUp) {
    const QByteArray installer(8192, 'q');
    // Set before service() is called, which copies it. The installer of 8192 bytes is twice this
    // cap.
    maxInstallerBytes = 4096;
    struct Case {
        const char* name;
        UpdateReply reply;
    };
    // The first reply announces 100 bytes and stops after 10, so it stays under the cap and only
    // the stall limit can end it. The other two break the cap, once by the announced length and
    // once by the bytes that really arrive.
    const Case cases[] = {
        {"stalls after a few bytes", UpdateReply{200, QByteArray(100, 'q'), "application/octet-stream", true, 10}},
        {"announces too much", UpdateReply{200, installer}},
        {"sends too much without a length",
         UpdateReply{200, installer, "application/octet-stream", false, std::nullopt}},
    };
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateInfo info = offer("/setup.exe", installer);
        // Must follow offer(), which registers a complete reply for the same path.
        server->answer("/setup.exe", c.reply);
        UpdateService updater = service();
        QCoro::Task<DownloadedInstaller> download = updater.downloadInstaller(info, {});
        // Past the stall limit; downloads cut off at the cap have ended by then.
        advanceOnceRequested("/setup.exe", ++requests, stallTimeout);
        EXPECT_THROW(runTask(std::move(download)), UpdateException);
        EXPECT_TRUE(filesInFolder().isEmpty());
    }
}

TEST_F(UpdateFixture, InstallerFileNames) {
    struct Case {
        const char* name;
        QString expected;
    };
    // Each refused character becomes one underscore, counted in characters and not in UTF-8 bytes:
    // "ü" and "ß" give two. Dots stay, so "../evil.exe" only loses its slash, while an empty name,
    // "." and "..", which can't name a file, get the fallback.
    const Case cases[] = {
        {"Setup (1).exe", QStringLiteral("Setup__1_.exe")},
        {"", QStringLiteral("lockmere-installer")},
        {".", QStringLiteral("lockmere-installer")},
        {"..", QStringLiteral("lockmere-installer")},
        {"../evil.exe", QStringLiteral(".._evil.exe")},
        {"a\\b.exe", QStringLiteral("a_b.exe")},
        {"Grüße.exe", QStringLiteral("Gr__e.exe")},
        {"lockmere_1.9-x64.exe", QStringLiteral("lockmere_1.9-x64.exe")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateService::_sanitizeInstallerFileName(QString::fromUtf8(c.name)), c.expected) << c.name;
    // 72 + 124 + 4 = 200 characters. Keeping the last 128 drops exactly the 72 "a" and saves the
    // ".exe", which cutting at the end would lose.
    const QString longName = QString(72, QLatin1Char('a')) + QString(124, QLatin1Char('b')) + QStringLiteral(".exe");
    ASSERT_EQ(longName.size(), 200);
    EXPECT_EQ(UpdateService::_sanitizeInstallerFileName(longName), longName.right(128));

    // Names come from the URL's last segment, percent-decoded; an existing file is replaced.
    struct Download {
        QByteArray path;
        QString file;
    };
    // The segment is split off before it is decoded: "..%2F..%2Fx.exe" stays whole, becomes
    // "../../x.exe" and then ".._.._x.exe". Decoding first would leave just "x.exe". "%2E%2E"
    // shows that the check for ".." comes after decoding.
    const Download downloads[] = {
        {"/files/", QStringLiteral("lockmere-installer")},
        {"/files/Setup%20(1).exe", QStringLiteral("Setup__1_.exe")},
        {"/files/..%2F..%2Fx.exe", QStringLiteral(".._.._x.exe")},
        {"/files/%2E%2E", QStringLiteral("lockmere-installer")},
    };
    for (const Download& d : downloads) {
        SCOPED_TRACE(d.path.toStdString());
        // An older file already holds the target name; the download must replace its content,
        // neither failing nor appending to it.
        QFile stale(QDir(folder).filePath(d.file));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        UpdateInfo info = offer(d.path, "fresh installer");
        // However the client writes the path on the wire, the stand-in serves the installer.
        server->answerOthers(UpdateReply{200, "fresh installer"});
        const DownloadedInstaller file = runTask(service().downloadInstaller(info, {}));
        EXPECT_EQ(QFileInfo(file.path).fileName(), d.file);
        // Whatever the address contains, the file has to lie directly in the download folder.
        EXPECT_EQ(QFileInfo(file.path).absolutePath(), folder);
        QFile written(file.path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "fresh installer");
        QFile::remove(file.path);
    }
}

TEST_F(UpdateFixture, LaunchStartsTheVerifiedInstallerAndExits) {
    const UpdateInfo info = offer("/setup.exe", "installer bytes");
    const DownloadedInstaller file = runTask(service().downloadInstaller(info, {}));
    // A different service object than the one that downloaded: all the launch needs is in `file`.
    UpdateService updater = service();
    QCoro::Task<void> launch = updater.launchInstallerAndExit(file);
    // The installer is started before the task first waits, so this holds without running the task
    // or moving the clock.
    EXPECT_EQ(started, QStringList{file.path});
    // The installer gets its moment before the program ends.
    timers.advance(environment().exitDelay - std::chrono::milliseconds(1));
    EXPECT_TRUE(exitCodes.isEmpty());
    timers.advance(std::chrono::milliseconds(1));
    runTask(std::move(launch));
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(UpdateFixture, LaunchRefusesAnInstallerThatIsNotTheDownloadedOne) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    struct Case {
        const char* name;
        std::function<void(DownloadedInstaller&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"moved out of the folder",
         [&](DownloadedInstaller& f) {
             const QString moved = QDir(elsewhere.path()).filePath(QStringLiteral("setup.exe"));
             QFile::remove(moved);
             // The content stays the same, so its digest still matches and only the new place can
             // cause the refusal.
             ASSERT_TRUE(QFile::rename(f.path, moved));
             f.path = moved;
         },
         "Installer outside temp dir refused"},
        {"a link to a file outside",
         [&](DownloadedInstaller& f) {
             const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("other.exe"));
             QFile::remove(outside);
             ASSERT_TRUE(QFile::copy(f.path, outside));
             QFile::remove(f.path);
             // The link's own path lies inside the folder and leads to identical bytes. It is
             // refused only if the link is resolved before the place is checked.
             ASSERT_TRUE(QFile::link(outside, f.path));
         },
         "Installer outside temp dir refused"},
        {"a path leading out with ..",
         [&](DownloadedInstaller& f) { f.path = folder + QStringLiteral("/../setup.exe"); },
         "Installer outside temp dir refused"},
        {"deleted", [](DownloadedInstaller& f) { QFile::remove(f.path); }, "Installer no longer exists"},
        {"changed after the download",
         [](DownloadedInstaller& f) {
             // Path and name stay valid, so the launch has to hash the file again instead of
             // relying on the digest taken during the download.
             QFile file(f.path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("something else");
         },
         "Installer changed after download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateInfo info = offer("/setup.exe", "installer bytes");
        DownloadedInstaller file = runTask(service().downloadInstaller(info, {}));
        c.change(file);
        try {
            runTask(service().launchInstallerAndExit(file));
            ADD_FAILURE() << "started";
        } catch (const UpdateException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_TRUE(started.isEmpty());
        EXPECT_TRUE(exitCodes.isEmpty());
        // Some rows leave their file or link behind; clearing the folder gives the next row a
        // fresh start.
        for (const QString& name : filesInFolder())
            QFile::remove(QDir(folder).filePath(name));
    }
}

TEST_F(UpdateFixture, FailedStartKeepsTheProgramRunning) {
    const UpdateInfo info = offer("/setup.exe", "installer bytes");
    const DownloadedInstaller file = runTask(service().downloadInstaller(info, {}));
    // The start hook reads this flag when it is called, so the refused start is reported to the
    // service as false. The service must then throw and leave the exit hook alone.
    startSucceeds = false;
    EXPECT_THROW(runTask(service().launchInstallerAndExit(file)), UpdateException);
    EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(UpdateFixture, StartWithoutExitLeavesTheProgramRunning) {
    const UpdateInfo info = offer("/setup.exe", "installer bytes");
    const DownloadedInstaller file = runTask(service().downloadInstaller(info, {}));
    UpdateEnvironment env = environment();
    // Without an exit hook launchExits() is false, and the launch finishes after the start without
    // the clock being moved.
    env.exit = {};
    UpdateService showsFolder(env);
    EXPECT_FALSE(showsFolder.launchExits());
    runTask(showsFolder.launchInstallerAndExit(file));
    EXPECT_EQ(started, QStringList{file.path});
    EXPECT_TRUE(exitCodes.isEmpty());
}

}  // namespace
}  // namespace lockmere::test
