/*
 * Checks the crash reporter from a reported error to the bytes the server receives. Many tests
 * script the server's answers, raise an error and compare three views that have to agree: the
 * reporter's queue, its saved copy in the preferences and the requests counted by the server. The
 * wait for a retry moves through fireLastTimer() and the age of a report through the clock member,
 * each without the other. The tests for retry delays, redaction and fingerprints call static
 * functions and need no fixture.
 */
#include "tests/integration/crash/CrashFixture.h"

#include "app/integration/crash/BreadcrumbNavigatorObserver.h"
#include "app/platform/Environment.h"

#include <QCryptographicHash>
#include <QDir>

namespace lockmere::test {
namespace {

using namespace std::chrono_literals;
using standin::Response;

// One entry as the reporter stores it, with a cut-down body that is just enough to recognise it by
// its message. A list of pairs that start with a string becomes a JSON object, so the double
// braces matter. The time is written in UTC with milliseconds.
nlohmann::ordered_json queuedJson(const QDateTime& at, int attempts, const std::string& message) {
    return {{"body", {{"app", "lockmere"}, {"error", {{"message", message}}}}},
            {"queued_at", at.toUTC().toString(Qt::ISODateWithMs).toStdString()},
            {"attempts", attempts}};
}

// --- Upload ---------------------------------------------------------------------------------

TEST_F(CrashFixture, UploadsScrubbedReportToPinnedHost) {
    server->script("POST", kPath, {Response::empty(201)});
    auto reporter = startReporter();
    reporter->recordNavigation(QStringLiteral("/sync"), QStringLiteral("push /sync"));
    raise(*reporter, "login of anna@example.org failed with Bearer abc.def-ghi",
          QStringLiteral("#0 TandrelCloudClient::login (TandrelCloudClient.cpp:120:5)"));

    ASSERT_EQ(server->count("POST", kPath), 1);
    const standin::Request& request = server->requests().last();
    EXPECT_EQ(request.header("Content-Type").value_or(""), "application/json");
    // A report goes out without credentials.
    EXPECT_FALSE(request.header("Authorization").has_value());
    const auto body = nlohmann::ordered_json::parse(request.body.toStdString());
    // The keys are compared as a list, so their order counts too; ordered_json keeps the order in
    // which they were sent, where the plain JSON type would sort them.
    std::vector<std::string> keys;
    for (const auto& item : body.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "platform", "os_version", "error", "breadcrumbs",
                                              "context", "fingerprint"}));
    EXPECT_EQ(body["app"], "lockmere");
    EXPECT_EQ(body["version"], "1.8.6+58");
    EXPECT_EQ(body["platform"], "windows");
    EXPECT_EQ(body["error"]["message"], "login of [email-redacted] failed with Bearer [redacted]");
    EXPECT_EQ(body["error"]["type"], "std::runtime_error");
    EXPECT_EQ(body["error"]["stack_trace"], "#0 TandrelCloudClient::login (TandrelCloudClient.cpp:120:5)");
    EXPECT_EQ(body["breadcrumbs"].size(), 1u);
    EXPECT_EQ(body["breadcrumbs"][0]["category"], "navigation");
    EXPECT_EQ(body["breadcrumbs"][0]["message"], "push /sync");
    EXPECT_EQ(body["context"]["app_id"], reporter->installId().toStdString());
    EXPECT_EQ(body["context"]["screen"], "/sync");
    // Computed from another file name and line than the ones raised above. It still matches
    // because only the error type and the function names go into it.
    EXPECT_EQ(body["fingerprint"], CrashReporter::fingerprint(QStringLiteral("#0 TandrelCloudClient::login (x.cpp:1)"),
                                                              QStringLiteral("std::runtime_error"))
                                       .toStdString());
    EXPECT_TRUE(reporter->queue().isEmpty());
    // An empty queue is stored as no key at all, not as an empty list.
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
}

TEST_F(CrashFixture, UnpinnedCertificateSendsNothingAndKeepsTheReport) {
    config.pinSetA = {config.pinSetA.value(0)};  // the stand-in's certificate is not pinned
    // Set again because SetUp has already handed the earlier pins to the Environment. It has to
    // happen before the reporter starts.
    Environment::current().cloud = config;
    server->script("POST", kPath, {Response::empty(200)});
    auto reporter = startReporter();
    raise(*reporter, "boom");

    EXPECT_EQ(server->count("POST", kPath), 0);
    // The client gives up as soon as it sees the certificate; the stand-in may take a moment
    // longer to see the broken handshake.
    EXPECT_TRUE(waitUntil([&] { return server->failedHandshakes() >= 1; }));
    ASSERT_EQ(reporter->queue().size(), 1);
    // A refused certificate is treated like any other failed send: it counts as an attempt and
    // arms the first retry after 5 s.
    EXPECT_EQ(reporter->queue().first().attempts, 1);
    ASSERT_EQ(timers.starts.size(), 1u);
    EXPECT_EQ(timers.starts.back(), 5s);
}

// Without init the report is neither queued nor saved nor sent.
TEST_F(CrashFixture, ErrorsBeforeInitAreDropped) {
    CrashReporter reporter(environment());
    reporter.report(std::make_exception_ptr(std::runtime_error("early")), QString());
    settle(reporter);
    EXPECT_TRUE(reporter.queue().isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
    EXPECT_EQ(server->requests().size(), 0);
}

// --- Retry schedule -------------------------------------------------------------------------

TEST(CrashRetryDelay, FollowsTheTableClampedToItsEnds) {
    // The number is how many attempts have failed so far. 0 falls back to the first entry, and
    // from 6 on the last one, 900 s, applies.
    const std::vector<std::pair<int, std::chrono::seconds>> cases = {
        {0, 5s}, {1, 5s}, {2, 10s}, {3, 30s}, {4, 60s}, {5, 300s}, {6, 900s}, {7, 900s}, {40, 900s}};
    for (const auto& [attempts, delay] : cases)
        EXPECT_EQ(CrashReporter::retryDelay(attempts), delay) << attempts;
}

TEST_F(CrashFixture, ServerErrorsBackOffAndRateLimitWaitsAMinute) {
    server->script(
        "POST", kPath,
        {Response::empty(503), Response::empty(503), Response::empty(429), Response::empty(500), Response::empty(502),
         Response::empty(503), Response::empty(503), Response::empty(503), Response::empty(204)});
    auto reporter = startReporter();
    raise(*reporter, "boom");
    // Eight failing answers need eight retries; the ninth request gets the 204.
    for (int i = 0; i < 8; ++i)
        fireLastTimer(*reporter);

    // The delay follows the attempt count except after the 429: as third failure it would wait 30
    // s by the table but waits 60 s. It still counts as an attempt, so the 500 after it is the
    // fourth failure and its 60 s come from the table. Then follow 300 s for the fifth and 900 s
    // for the sixth to eighth.
    EXPECT_EQ(timers.starts, (std::vector<std::chrono::milliseconds>{5s, 10s, 60s, 60s, 300s, 900s, 900s, 900s}));
    EXPECT_EQ(server->count("POST", kPath), 9);
    EXPECT_TRUE(reporter->queue().isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
}

TEST_F(CrashFixture, FirstServerErrorKeepsReportWithOneAttempt) {
    server->script("POST", kPath, {Response::empty(503)});
    auto reporter = startReporter();
    raise(*reporter, "boom");
    ASSERT_EQ(reporter->queue().size(), 1);
    EXPECT_EQ(reporter->queue().first().attempts, 1);
    // The count is saved along with the report, so a restart doesn't begin the schedule anew.
    EXPECT_EQ(storedQueue()[0]["attempts"], 1);
    ASSERT_EQ(timers.starts.size(), 1u);
    EXPECT_EQ(timers.starts[0], 5s);
}

// A 404 is final: sending the same report again would not help, so it leaves the queue without a
// retry. Compare the 429 and the 5xx answers above, which keep it.
TEST_F(CrashFixture, RejectedReportIsDroppedAtOnce) {
    server->script("POST", kPath, {Response::empty(404)});
    auto reporter = startReporter();
    raise(*reporter, "boom");
    EXPECT_EQ(server->count("POST", kPath), 1);
    EXPECT_TRUE(reporter->queue().isEmpty());
    EXPECT_TRUE(timers.starts.empty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
}

TEST_F(CrashFixture, ReportDuringSendWaitsAndOnlyTheSentOneCountsAnAttempt) {
    server->script("POST", kPath, {Response{503, {}, {}, 300, false}, Response::empty(200)});
    auto reporter = startReporter();
    reporter->report(std::make_exception_ptr(std::runtime_error("first")), QString());
    // Sending begins within report() itself, so the second report is certain to arrive while the
    // first is on its way.
    ASSERT_TRUE(reporter->isFlushing());
    reporter->report(std::make_exception_ptr(std::runtime_error("second")), QString());
    settle(*reporter);

    ASSERT_EQ(reporter->queue().size(), 2);
    EXPECT_EQ(reporter->queue()[0].attempts, 1);
    // The failure ends the send loop, so the second report was not tried and has no attempt
    // against it.
    EXPECT_EQ(reporter->queue()[1].attempts, 0);
    EXPECT_EQ(server->count("POST", kPath), 1);
    fireLastTimer(*reporter);
    EXPECT_TRUE(reporter->queue().isEmpty());
    // One failed request, then both reports on the retry: 1 + 2 = 3.
    EXPECT_EQ(server->count("POST", kPath), 3);
}

// --- Switching off --------------------------------------------------------------------------

TEST_F(CrashFixture, SwitchingOffDiscardsQueueAndRetryAndSendsNothing) {
    server->script("POST", kPath, {Response::empty(503)});
    auto reporter = startReporter();
    raise(*reporter, "boom");
    ASSERT_TRUE(prefs.contains(QStringLiteral("crash_reporter.queue")));
    ASSERT_EQ(timers.starts.size(), 1u);

    // Switching off has to clear all three places where a report could survive: the queue in
    // memory, the saved copy and the armed retry.
    runTask(reporter->setEnabled(false));
    EXPECT_FALSE(reporter->isEnabled());
    EXPECT_EQ(prefs.boolean(QStringLiteral("crash_reporter.enabled")), false);
    EXPECT_TRUE(reporter->queue().isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
    EXPECT_EQ(timers.manual.activeCount(), 0) << "the retry is cancelled";

    // While switched off, a new error leaves the request count at 1 and stores nothing.
    raise(*reporter, "again");
    EXPECT_EQ(server->count("POST", kPath), 1);
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));

    // Switching on again sends nothing by itself.
    runTask(reporter->setEnabled(true));
    settle(*reporter);
    EXPECT_EQ(server->count("POST", kPath), 1);
}

TEST_F(CrashFixture, SwitchingOffDuringSendDropsTheReport) {
    server->script("POST", kPath, {Response{503, {}, {}, 300, false}});
    auto reporter = startReporter();
    reporter->report(std::make_exception_ptr(std::runtime_error("first")), QString());
    ASSERT_TRUE(waitUntil([&] { return reporter->isFlushing(); }));
    // The send is still open at this point. When its 503 comes back, the report must not be put
    // back into the queue or saved again, and no retry may be armed, which the checks below cover.
    runTask(reporter->setEnabled(false));
    settle(*reporter);
    EXPECT_TRUE(reporter->queue().isEmpty());
    EXPECT_TRUE(timers.starts.empty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
}

TEST_F(CrashFixture, StoredOffFlagLeavesNoTraceOfAnError) {
    // Set before the reporter starts, because the stored switch is read at startup.
    prefs.setValue(QStringLiteral("crash_reporter.enabled"), false);
    auto reporter = startReporter();
    EXPECT_FALSE(reporter->isEnabled());
    raise(*reporter, "boom");
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
    EXPECT_EQ(server->requests().size(), 0);
}

// --- Persistence ----------------------------------------------------------------------------

TEST_F(CrashFixture, QueueSurvivesRestartAndIsSentByTheNextRun) {
    server->script("POST", kPath, {Response::empty(503), Response::empty(200)});
    QByteArray firstBody;
    {
        // The reporter is destroyed at the end of this block, as at a program exit; whatever the
        // next one knows comes from the preferences.
        auto reporter = startReporter();
        raise(*reporter, "boom");
        ASSERT_EQ(reporter->queue().size(), 1);
        firstBody = server->requests().last().body;
    }
    const auto stored = storedQueue();
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& item : stored[0].items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"body", "queued_at", "attempts"}));

    // One hour later is well within the 24 hours a report may wait, so it is still sent.
    clock = clock.addSecs(3600);
    auto next = startReporter();  // init sends the stored report
    ASSERT_EQ(server->count("POST", kPath), 2);
    // The body is the same byte for byte: a report goes out as it was saved and is not built anew
    // by the later run.
    EXPECT_EQ(server->requests().last().body, firstBody);
    EXPECT_TRUE(next->queue().isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
}

TEST_F(CrashFixture, LoadingKeepsFiftyFreshReportsAndSkipsOldOnes) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // 25 hours old, so past the limit of 24 hours. It is skipped and takes none of the fifty
    // places.
    list.push_back(queuedJson(clock.addSecs(-25 * 3600), 2, "old"));
    for (int i = 0; i < 70; ++i)
        list.push_back(queuedJson(clock.addSecs(-60), 0, "fresh " + std::to_string(i)));
    // Index 5 is "fresh 4", as the old report holds index 0. Without its count the entry is still
    // accepted and read as 0 attempts; in the loaded queue it sits at index 4.
    list[5].erase("attempts");
    prefs.setValue(QStringLiteral("crash_reporter.queue"), QString::fromStdString(list.dump()));

    CrashReporterEnvironment env = environment();
    // Without a client no report can leave the queue, so what was loaded can be counted after init
    // has tried to send.
    env.makeClient = [] { return std::unique_ptr<PinnedHttpClient>(); };  // every send fails at once
    auto reporter = startReporter(std::move(env));
    ASSERT_EQ(reporter->queue().size(), 50);
    EXPECT_EQ(reporter->queue().first().body["error"]["message"], "fresh 0");
    // Loading takes the first fifty fresh entries and leaves out the rest, from "fresh 50" to
    // "fresh 69". A queue that overflows while running does the opposite and drops from the front.
    EXPECT_EQ(reporter->queue().last().body["error"]["message"], "fresh 49");
    EXPECT_EQ(reporter->queue()[4].attempts, 0);
}

TEST_F(CrashFixture, UnreadableStoredQueueIsRemovedKeepingWhatWasRead) {
    // One text that is not JSON at all, and one that is valid JSON but an object where a list is
    // expected. Both end with an empty queue and the key removed.
    const std::vector<std::string> broken = {"not json", R"({"body": {}})"};
    for (const std::string& text : broken) {
        prefs.setValue(QStringLiteral("crash_reporter.queue"), QString::fromStdString(text));
        auto reporter = startReporter();
        EXPECT_TRUE(reporter->queue().isEmpty()) << text;
        EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue"))) << text;
    }

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    list.push_back(queuedJson(clock, 0, "good"));
    // This entry has no body and a time that can't be read. Reading stops at it, but the good
    // entry before it stays in the queue.
    list.push_back(nlohmann::ordered_json{{"queued_at", "x"}});
    prefs.setValue(QStringLiteral("crash_reporter.queue"), QString::fromStdString(list.dump()));
    CrashReporterEnvironment env = environment();
    env.makeClient = [] { return std::unique_ptr<PinnedHttpClient>(); };
    auto reporter = startReporter(std::move(env));
    ASSERT_EQ(reporter->queue().size(), 1);
    EXPECT_EQ(reporter->queue().first().body["error"]["message"], "good");
}

TEST_F(CrashFixture, StaleReportIsDroppedWithoutSending) {
    server->script("POST", kPath, {Response::empty(503)});
    auto reporter = startReporter();
    raise(*reporter, "boom");
    // One second past the limit. The manual timers don't follow this clock, so the retry is still
    // armed and has to be fired; it then finds the report too old and drops it without a second
    // request.
    clock = clock.addSecs(24 * 3600 + 1);
    fireLastTimer(*reporter);
    EXPECT_EQ(server->count("POST", kPath), 1);
    EXPECT_TRUE(reporter->queue().isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("crash_reporter.queue")));
}

TEST_F(CrashFixture, FiftyFirstReportDropsTheOldest) {
    CrashReporterEnvironment env = environment();
    // Sends have to fail here, or the queue would empty itself and never reach its limit.
    env.makeClient = [] { return std::unique_ptr<PinnedHttpClient>(); };
    auto reporter = startReporter(std::move(env));
    // Reports 0 to 50 make 51, one more than fits, so "error 0" goes and "error 1" becomes the
    // first. The saved copy is cut to the same fifty.
    for (int i = 0; i < 51; ++i)
        raise(*reporter, "error " + std::to_string(i));
    ASSERT_EQ(reporter->queue().size(), 50);
    EXPECT_EQ(reporter->queue().first().body["error"]["message"], "error 1");
    EXPECT_EQ(storedQueue().size(), 50u);
}

TEST_F(CrashFixture, InstallIdIsStableAcrossRestartsAndDerivedFromTheSeed) {
    // The reporter is a temporary and is gone at the end of the line, so the next line is a real
    // restart on the same preferences.
    const QString first = startReporter()->installId();
    const QString second = startReporter()->installId();
    EXPECT_EQ(first, second);
    const QString seed = prefs.string(QStringLiteral("crash_reporter.app_id_seed")).value_or(QString());
    // 36 characters is the length of a UUID written with hyphens and without braces.
    ASSERT_EQ(seed.size(), 36);
    // The id is the SHA-256, in hex, of the seed followed by ":lockmere". The seed itself stays in
    // the preferences, and only the hash is given out as the id.
    EXPECT_EQ(first, QString::fromLatin1(QCryptographicHash::hash((seed + QStringLiteral(":lockmere")).toUtf8(),
                                                                  QCryptographicHash::Sha256)
                                             .toHex()));
    prefs.remove(QStringLiteral("crash_reporter.app_id_seed"));
    // The id hangs on the seed alone: with the seed removed, a new one is made and the install
    // counts as a different one.
    EXPECT_NE(startReporter()->installId(), first);
}

// --- Scrubbing and fingerprints -------------------------------------------------------------

TEST(CrashRedaction, ScrubsAddressesTokensAndKeys) {
    // An empty text stays empty. The word Bearer is matched in any case and written back in one
    // form with a single space. Long runs of key characters are replaced from 40 on in these rows,
    // while the run of 31 stays. The "k=" before a key is kept, but the padding "==" after it goes
    // with the key.
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("user anna.b+x@mail.example.org left"), QStringLiteral("user [email-redacted] left")},
        {QStringLiteral("token eyJhbGciOi.eyJzdWIiOjF9.c2lnbmF0dXJl end"), QStringLiteral("token [jwt-redacted] end")},
        {QStringLiteral("auth: bEaReR   abc.DEF_1-2"), QStringLiteral("auth: Bearer [redacted]")},
        {QString(40, QLatin1Char('a')).prepend(QStringLiteral("key ")), QStringLiteral("key [base64-redacted]")},
        {QStringLiteral("digest 0123456789abcdef0123456789abcdef01234567"), QStringLiteral("digest [base64-redacted]")},
        {QStringLiteral("short 0123456789abcdef0123456789abcde ok"),
         QStringLiteral("short 0123456789abcdef0123456789abcde ok")},
        {QStringLiteral("k=QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0NTY3OA== end"),
         QStringLiteral("k=[base64-redacted] end")},
        // A token with the full token alphabet and a URL-safe base64 key are taken whole.
        {QStringLiteral("Bearer ab+cd/ef~gh== tail"), QStringLiteral("Bearer [redacted] tail")},
        {QStringLiteral("key q8Jx-3kLm_9PzR2vT0wYb4nC6dE1fG5hI7jK_aSuV0w end"),
         QStringLiteral("key [base64-redacted] end")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(CrashReporter::redact(input), expected) << input.toStdString();
}

TEST(CrashRedaction, ScrubsTheHomeFolderAndTheUserNameInPaths) {
    // home and user have defaults, so a row that gives only two texts runs as the user anna.
    struct Case {
        const char* input;
        const char* expected;
        const char* home = "/home/anna";
        const char* user = "anna";
    };
    // The home folder must end at a path boundary, so /home/annabel is left alone. A folder named
    // like the user is replaced in any letter case, but not a word outside a path or a longer name
    // such as annas. Both kinds of slash match the home folder. A home of "/" is not replaced,
    // since it would match the start of every absolute path.
    const Case cases[] = {
        {"cannot open /home/anna/.config/lockmere/x.db", "cannot open ~/.config/lockmere/x.db"},
        {"in /home/anna", "in ~"},
        {"/home/annabel/x and /home/anna/x", "/home/annabel/x and ~/x"},
        {"C:\\Users\\anna\\AppData\\x.vault", "C:\\Users\\[user]\\AppData\\x.vault"},
        {"/tmp/ANNA/run and /srv/anna", "/tmp/[user]/run and /srv/[user]"},
        {"anna wrote /tmp/annas/x", "anna wrote /tmp/annas/x"},  // not a folder of that name
        {"C:\\Users\\Bo\\x at C:/Users/Bo/y", "~\\x at ~/y", "C:/Users/Bo", "Bo"},
        {"/home/al/x and /tmp/al/y", "~/x and /tmp/al/y", "/home/al", "al"},  // too short a name
        {"/ and /x", "/ and /x", "/", "root"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CrashReporter::scrubUserPaths(QString::fromUtf8(c.input), QString::fromUtf8(c.home),
                                                QString::fromUtf8(c.user)),
                  QString::fromUtf8(c.expected))
            << c.input;
    }
    // The reports' texts go through it with this process's home folder.
    EXPECT_EQ(CrashReporter::redact(QDir::homePath() + QStringLiteral("/Tresore/privat.vault fehlt")),
              QStringLiteral("~/Tresore/privat.vault fehlt"));
}

TEST(CrashFingerprint, IgnoresPositionsFrameNumbersAndArguments) {
    const QString a = QStringLiteral(
        "#0      VaultService.unlock (package:app/vault.cpp:120:7)\n"
        "#1      main (main.cpp:10)\n\n");
    // The same two functions as in the first trace, with other frame numbers, arguments, positions
    // and spacing, and without the blank line at the end.
    const QString b = QStringLiteral("  #12 VaultService.unlock (other args)\n#3 main (x:99:1)");
    const QString type = QStringLiteral("StorageException");
    const QString fp = CrashReporter::fingerprint(a, type);
    EXPECT_EQ(fp.size(), 64);
    EXPECT_EQ(fp, fp.toLower());
    EXPECT_EQ(fp, CrashReporter::fingerprint(b, type));
    EXPECT_NE(fp, CrashReporter::fingerprint(a, QStringLiteral("CryptoException")));
    // The same type but another function name, so the names themselves do count.
    EXPECT_NE(fp, CrashReporter::fingerprint(QStringLiteral("#0 VaultService.lock (x.cpp:1)\n#1 main"), type));
    // The hashed text is the error type and then the function names from top to bottom, each
    // followed by a line break. Changing this form would give known crashes new fingerprints.
    EXPECT_EQ(fp, QString::fromLatin1(QCryptographicHash::hash("StorageException\nVaultService.unlock\nmain\n",
                                                               QCryptographicHash::Sha256)
                                          .toHex()));
}

// --- Breadcrumbs ----------------------------------------------------------------------------

TEST_F(CrashFixture, NavigatorStepsBecomeBreadcrumbsAndTheCurrentScreen) {
    auto reporter = startReporter();
    auto observer = reporter->navigatorObserver();
    // Asking again gives the same observer, so there is one record of the screens however often it
    // is fetched.
    EXPECT_EQ(observer, reporter->navigatorObserver());
    const RouteSettings home{QStringLiteral("/"), {}};
    // The argument must not turn up in any breadcrumb; the messages compared below carry only the
    // route's name.
    const RouteSettings sync{QStringLiteral("/sync"), QStringLiteral("secret-argument")};
    const RouteSettings unnamed{};
    observer->didPush(home, nullptr);
    observer->didPush(sync, &home);
    observer->didPush(unnamed, &sync);
    observer->didPop(unnamed, &sync);
    observer->didReplace(RouteSettings{QStringLiteral("/import"), {}}, sync);
    // These calls pass only the removed route, yet the message names the screen that is left: "/"
    // after /import and "(none)" after the last one. The observer therefore has to keep track of
    // the open routes itself. A route without a name shows as "(page)".
    observer->didRemove(RouteSettings{QStringLiteral("/import"), {}});
    observer->didRemove(home);

    QStringList messages;
    for (const Breadcrumb& crumb : reporter->breadcrumbs()) {
        messages << crumb.message;
        EXPECT_EQ(crumb.category, QStringLiteral("navigation"));
    }
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("push /"), QStringLiteral("push /sync"), QStringLiteral("push (page)"),
                           QStringLiteral("pop -> /sync"), QStringLiteral("replace -> /import"),
                           QStringLiteral("remove -> /"), QStringLiteral("remove -> (none)")}));
    EXPECT_EQ(reporter->currentScreen(), QStringLiteral("(none)"));
}

TEST_F(CrashFixture, TwentyFirstBreadcrumbDropsTheOldest) {
    auto reporter = startReporter();
    // 21 steps are one more than fits, so "push 0" is dropped and the list runs from "push 1" to
    // "push 20".
    for (int i = 0; i < 21; ++i)
        reporter->recordNavigation(QStringLiteral("/s"), QStringLiteral("push %1").arg(i));
    const QList<Breadcrumb> crumbs = reporter->breadcrumbs();
    ASSERT_EQ(crumbs.size(), 20);
    EXPECT_EQ(crumbs.first().message, QStringLiteral("push 1"));
    EXPECT_EQ(crumbs.last().message, QStringLiteral("push 20"));
}

}  // namespace
}  // namespace lockmere::test
