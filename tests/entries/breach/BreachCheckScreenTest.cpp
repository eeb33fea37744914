#include "app/entries/breach/BreachCheckScreen.h"
#include "app/entries/breach/BreachIntroCard.h"
#include "app/entries/breach/BreachRange.h"
#include "app/entries/breach/BreachResultCard.h"
#include "app/entries/breach/BreachResultList.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/widgets/IconActionButton.h"
#include "tests/entries/breach/RangeStandIn.h"
#include "tests/entries/otp/FakeCurrentVault.h"
#include "tests/entries/otp/TabTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Keeps a missing password (nullopt) apart from an empty one, because the tests need both: each
// must be left out of the check.
VaultEntry withPassword(const QString& title, std::optional<QString> password) {
    return VaultEntry::create({.title = title, .username = QStringLiteral("user"), .password = std::move(password)});
}

// Answers "found <count> times" for the passwords in the table, "not found" for others, and
// 503 for the password "unreachable".
RangeStandIn::Handler answersFor(QList<std::pair<QString, int>> found) {
    // The table is captured by value, since the handler is called long after answersFor has
    // returned. It receives a hash prefix and no password, so the table's passwords are hashed
    // here to find the matching ones.
    return [found](const QString& prefix) {
        if (prefix == rangeKeyOf(QStringLiteral("unreachable")).prefix)
            return RangeAnswer{.status = 503};
        // Starts with a line for a suffix that belongs to none of the test passwords. A "not
        // found" answer is therefore not empty, and the screen must compare suffixes instead of
        // taking any line as a hit.
        QByteArray body = "0000000000000000000000000000000000A:1\r\n";
        for (const auto& [password, count] : found) {
            const RangeKey key = rangeKeyOf(password);
            // Adds a line of the form suffix:count, such as the suffix of "password" followed by
            // :1500000. Passwords that shared a prefix would each get their line in the same body.
            if (key.prefix == prefix)
                body += key.suffix.toLatin1() + ':' + QByteArray::number(count) + "\r\n";
        }
        return RangeAnswer{.body = body};
    };
}

class BreachCheckScreenTest : public ::testing::Test {
protected:
    // Builds and shows a screen that asks the given server. Callers declare the vault and the
    // server before the screen, so at the end of the test the screen is destroyed first, while
    // both still exist; timers belongs to the fixture and lives longer still.
    std::unique_ptr<BreachCheckScreen> screenFor(FakeCurrentVault& vault, const RangeStandIn& server, int pacingMs) {
        BreachCheckSettings settings;
        settings.baseAddress = server.baseAddress();
        settings.pacingMs = pacingMs;
        // Well above what the tests step: the longest run advances the timers by 900 ms in total,
        // so no request reaches this limit by accident.
        settings.requestTimeoutMs = 5000;
        auto screen = std::make_unique<BreachCheckScreen>(vault, settings, nullptr, timers);
        screen->resize(480, 800);
        screen->show();
        return screen;
    }
    // Runs after the test's own screen and server are gone, so events they left behind are handled
    // here and not in the next test.
    void TearDown() override { test::drainEvents(); }

    ManualTimers timers;  // the pacing and the request limit run when a test steps them
};

// Reduces the results to their counts so that order and outcome can be compared in one line: 0 is
// not found, -1 is a failed request, a positive number is the hits. No results and an empty list
// both give an empty list here, so tests that care about the difference ask results() directly.
QList<qint64> countsOf(const BreachCheckScreen& screen) {
    QList<qint64> counts;
    for (const BreachResult& result : screen.results().value_or(QList<BreachResult>{}))
        counts.append(result.count);
    return counts;
}

}  // namespace

// Follows one run from idle to the sorted end, step by step. The vault order Safe, Failing, Famous
// is chosen so that it differs from the sorted order.
TEST_F(BreachCheckScreenTest, ARunShowsLiveProgressAndEndsSorted) {
    VaultData data = VaultData::create();
    data.entries = {
        withPassword(QStringLiteral("Safe"), QStringLiteral("correct horse battery staple 42")),
        withPassword(QStringLiteral("No password"), std::nullopt),
        withPassword(QStringLiteral("Empty password"), QString()),
        withPassword(QStringLiteral("Failing"), QStringLiteral("unreachable")),
        withPassword(QStringLiteral("Famous"), QStringLiteral("password")),
    };
    FakeCurrentVault vault(data);
    RangeStandIn server(answersFor({{QStringLiteral("password"), 1'500'000}}));
    auto screen = screenFor(vault, server, 300);
    EXPECT_EQ(screen->lowerArea(), test::childNamed<QWidget>(screen.get(), "breachIdleView"));
    EXPECT_FALSE(test::childNamed<BreachIntroCard>(screen.get(), "breachIntroCard")->shieldIsRed());

    screen->runBreachCheck();
    EXPECT_TRUE(screen->isRunning());
    // Five entries, but three to check: those with a missing or an empty password do not count.
    EXPECT_EQ(screen->total(), 3);
    EXPECT_EQ(test::childNamed<BreachIntroCard>(screen.get(), "breachIntroCard")->progressText(),
              QStringLiteral("Prüfe 0 / 3..."));
    EXPECT_TRUE(test::childNamed<BreachIntroCard>(screen.get(), "breachIntroCard")->startButton()->isHidden());
    EXPECT_TRUE(test::childNamed<QProgressBar>(screen.get(), "breachProgress")->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->lowerArea(), test::childNamed<BreachResultList>(screen.get(), "breachResultList"));

    // The counts follow the run live; the next request waits out the pacing.
    ASSERT_TRUE(waitUntil([&] { return screen->done() == 1; }));
    EXPECT_EQ(test::childNamed<BreachIntroCard>(screen.get(), "breachIntroCard")->progressText(),
              QStringLiteral("Prüfe 1 / 3..."));
    EXPECT_EQ(test::childNamed<BreachResultList>(screen.get(), "breachResultList")->safeText(),
              QStringLiteral("1 Passwort ist sicher."));
    // The header names compromised passwords, and none has been found yet, so it is still empty.
    EXPECT_EQ(test::childNamed<BreachResultList>(screen.get(), "breachResultList")->headerText(), QString());
    // Tests the edge of the interval: at 299 ms the second request must still be held back, and
    // one more millisecond makes 300 and lets it go.
    timers.advance(std::chrono::milliseconds(299));
    test::drainEvents();
    EXPECT_EQ(server.paths.size(), 1) << "no request within the pacing interval";
    timers.advance(std::chrono::milliseconds(1));
    // This is the entry answered with 503. A failed request counts as done too, and the run goes
    // on to the next entry.
    ASSERT_TRUE(waitUntil([&] { return screen->done() == 2; }));
    EXPECT_EQ(test::childNamed<BreachResultList>(screen.get(), "breachResultList")->failedText(),
              QStringLiteral("1 Passwort konnte nicht geprüft werden (API-Fehler)."));
    // Retry stays disabled while the run is active, even though a failure is already listed; it is
    // checked again as enabled after the end.
    EXPECT_FALSE(test::childNamed<BreachResultList>(screen.get(), "breachResultList")->retryButton()->isEnabled());
    timers.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return screen->done() == 3; }));
    EXPECT_EQ(test::childNamed<BreachResultList>(screen.get(), "breachResultList")->headerText(),
              QStringLiteral("1 Passwort kompromittiert"));
    EXPECT_TRUE(test::childNamed<BreachIntroCard>(screen.get(), "breachIntroCard")->shieldIsRed());
    EXPECT_EQ(countsOf(*screen), (QList<qint64>{0, -1, 1'500'000})) << "in vault order while running";

    EXPECT_TRUE(screen->isRunning()) << "the last pacing interval still runs";
    // The pacing also follows the last answer, so the run needs this extra step to finish. Without
    // it the wait below would time out.
    timers.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return !screen->isRunning(); }));
    // Sorting happens at the end of the run: hits first, then not found, then failed. The cards
    // below follow this order, so cards[0] is Famous, cards[1] Safe and cards[2] Failing.
    EXPECT_EQ(countsOf(*screen), (QList<qint64>{1'500'000, 0, -1}));
    EXPECT_FALSE(test::childNamed<QProgressBar>(screen.get(), "breachProgress")->isVisibleTo(screen.get()));
    EXPECT_TRUE(test::childNamed<BreachResultList>(screen.get(), "breachResultList")->retryButton()->isEnabled());
    const QList<BreachResultCard*> cards =
        test::childNamed<BreachResultList>(screen.get(), "breachResultList")->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->statusText(), QStringLiteral("1.5 Mio. Mal in Datenlecks gefunden"));
    // The button to change the password belongs to a card with hits; the card of the password that
    // was not found has none.
    EXPECT_NE(cards[0]->editButton(), nullptr);
    EXPECT_EQ(cards[1]->statusText(), QStringLiteral("Nicht in Datenlecks gefunden"));
    EXPECT_EQ(cards[1]->editButton(), nullptr);
    EXPECT_EQ(cards[2]->statusText(), QStringLiteral("Prüfung nicht möglich (API-Fehler)"));
    // One request for each checked entry, so the skipped entries caused no traffic.
    EXPECT_EQ(server.paths.size(), 3);
    for (const QByteArray& agent : server.userAgents)
        EXPECT_EQ(agent, QByteArray("Lockmere-PasswordManager"));
}

// Checks the way from a hit to the editor. The screen is built here and not by screenFor, because
// the edit button needs a Navigator around the screen to open a route.
TEST_F(BreachCheckScreenTest, FoundCardOpensTheEditorOfItsEntry) {
    VaultData data = VaultData::create();
    data.entries = {withPassword(QStringLiteral("Famous"), QStringLiteral("password"))};
    FakeCurrentVault vault(data);
    RangeStandIn server(answersFor({{QStringLiteral("password"), 3}}));
    BreachCheckSettings settings;
    settings.baseAddress = server.baseAddress();
    // Without pacing the run ends by itself, so this test does not step the timers.
    settings.pacingMs = 0;
    Navigator navigator;
    // A plain widget stands in for the editor; the test looks at the route's name and argument,
    // not at the page.
    navigator.setRoutes({{QStringLiteral("/entry/edit"), [] { return new QWidget; }}});
    auto* screen = new BreachCheckScreen(vault, settings, nullptr, timers);
    navigator.push(screen);
    navigator.resize(480, 800);
    navigator.show();

    screen->runBreachCheck();
    ASSERT_TRUE(waitUntil([&] { return !screen->isRunning(); }));
    const QList<BreachResultCard*> cards = test::childNamed<BreachResultList>(screen, "breachResultList")->cards();
    ASSERT_EQ(cards.size(), 1);
    // Small counts are written out in full, unlike the 1,500,000 of the test above, which is
    // shortened to 1.5 Mio.
    EXPECT_EQ(cards[0]->statusText(), QStringLiteral("3 Mal in Datenlecks gefunden"));
    ASSERT_NE(cards[0]->editButton(), nullptr);
    EXPECT_EQ(cards[0]->editButton()->toolTip(), QStringLiteral("Passwort ändern"));
    cards[0]->editButton()->click();
    EXPECT_EQ(navigator.routeOf(navigator.currentPage()).name, QStringLiteral("/entry/edit"));
    // The editor is told the entry by its id, which stays unique when two entries have the same
    // title.
    EXPECT_EQ(navigator.routeOf(navigator.currentPage()).argument.toString(), data.entries[0].id);
}

// With nothing to check the run does not start at all, so the state can be tested right after the
// call, without waiting.
TEST_F(BreachCheckScreenTest, NoPasswordsShowsTheSnackbarAndStaysIdle) {
    VaultData data = VaultData::create();
    data.entries = {withPassword(QStringLiteral("A"), std::nullopt), withPassword(QStringLiteral("B"), QString())};
    FakeCurrentVault vault(data);
    RangeStandIn server(answersFor({}));
    auto screen = screenFor(vault, server, 0);
    screen->runBreachCheck();
    EXPECT_FALSE(screen->isRunning());
    // No value at all, unlike a stopped run, which leaves an empty list.
    EXPECT_FALSE(screen->results().has_value());
    EXPECT_EQ(screen->lowerArea(), test::childNamed<QWidget>(screen.get(), "breachIdleView"));
    EXPECT_EQ(snackbarText(screen.get()), QStringLiteral("Keine Einträge mit Passwörtern gefunden"));
    EXPECT_TRUE(server.paths.isEmpty());
}

TEST_F(BreachCheckScreenTest, StoppingBeforeTheFirstAnswerLeavesAnEmptyList) {
    VaultData data = VaultData::create();
    data.entries = {withPassword(QStringLiteral("A"), QStringLiteral("password")),
                    withPassword(QStringLiteral("B"), QStringLiteral("hunter2"))};
    FakeCurrentVault vault(data);
    // Takes the request but holds back the answer, so the run stays at its first entry until the
    // test acts.
    RangeStandIn server([](const QString&) { return RangeAnswer{.hold = true}; });
    auto screen = screenFor(vault, server, 0);
    screen->runBreachCheck();
    // The stop must hit an open request, so wait until the server has received it.
    ASSERT_TRUE(waitUntil([&] { return server.paths.size() == 1; }));

    test::childNamed<BreachIntroCard>(screen.get(), "breachIntroCard")->stopButton()->click();
    // The screen leaves the running state within the click itself. The hang-up and the results
    // arrive later through the event loop, which is why they are waited for below.
    EXPECT_FALSE(screen->isRunning());
    EXPECT_TRUE(screen->isCancelled());
    ASSERT_TRUE(waitUntil([&] { return server.hungUpEarly == 1; }));
    ASSERT_TRUE(waitUntil([&] { return screen->results().has_value(); }));
    ASSERT_TRUE(screen->results().has_value());
    EXPECT_TRUE(screen->results()->isEmpty());
    EXPECT_EQ(screen->done(), 0);
    // With zero results the screen goes back to the idle view, although results() now has a value.
    EXPECT_EQ(screen->lowerArea(), test::childNamed<QWidget>(screen.get(), "breachIdleView"));
    EXPECT_EQ(server.paths.size(), 1) << "the run ended; no further request";

    // A new run starts from the beginning.
    server.releaseHeld();
    // Shows that the earlier stop does not stick: the total is 2 again, so the new run covers both
    // entries.
    screen->runBreachCheck();
    EXPECT_TRUE(screen->isRunning());
    EXPECT_EQ(screen->total(), 2);
}

// Stops between two requests. The timers are not stepped here, so after the first answer the run
// is certain to be inside its 10,000 ms pause.
TEST_F(BreachCheckScreenTest, StoppingDuringThePacingKeepsTheResultsUnsorted) {
    VaultData data = VaultData::create();
    data.entries = {withPassword(QStringLiteral("Safe"), QStringLiteral("a long unknown passphrase 9")),
                    withPassword(QStringLiteral("Famous"), QStringLiteral("password")),
                    withPassword(QStringLiteral("Other"), QStringLiteral("hunter2"))};
    FakeCurrentVault vault(data);
    RangeStandIn server(answersFor({{QStringLiteral("password"), 7}}));
    auto screen = screenFor(vault, server, 10'000);
    screen->runBreachCheck();
    ASSERT_TRUE(waitUntil([&] { return screen->done() == 1; }));
    screen->cancelBreachCheck();
    test::drainEvents();
    // One result with count 0: the entry checked before the stop is kept, and the other two get no
    // result.
    EXPECT_EQ(countsOf(*screen), QList<qint64>{0});
    EXPECT_EQ(server.paths.size(), 1);
    // One finished result is enough to keep the list on screen, whereas a stop before the first
    // answer returns to the idle view.
    EXPECT_EQ(screen->lowerArea(), test::childNamed<BreachResultList>(screen.get(), "breachResultList"));
}

// Destroys the screen at the two points where a run can be waiting: for an answer and for the
// pacing. Each block has its own server, so its request count starts at zero.
TEST_F(BreachCheckScreenTest, ClosingTheScreenAbortsTheRequestWithoutTouchingIt) {
    VaultData data = VaultData::create();
    data.entries = {withPassword(QStringLiteral("A"), QStringLiteral("password")),
                    withPassword(QStringLiteral("B"), QStringLiteral("hunter2"))};
    FakeCurrentVault vault(data);
    // Closed while a request waits for its answer.
    {
        RangeStandIn server([](const QString&) { return RangeAnswer{.hold = true}; });
        auto screen = screenFor(vault, server, 0);
        screen->runBreachCheck();
        ASSERT_TRUE(waitUntil([&] { return server.paths.size() == 1; }));
        screen.reset();
        // The server sees the connection close before it has answered, which shows that the
        // request ended with the screen.
        EXPECT_TRUE(waitUntil([&] { return server.hungUpEarly == 1; }));
        // Gives late events a chance to run now that the screen is gone; a callback that still
        // used it would show up here.
        test::drainEvents();
        EXPECT_EQ(server.paths.size(), 1);
    }
    // Closed during the pacing wait.
    {
        RangeStandIn server(answersFor({}));
        auto screen = screenFor(vault, server, 10'000);
        screen->runBreachCheck();
        ASSERT_TRUE(waitUntil([&] { return screen->done() == 1; }));
        // The pause is still pending in the fixture's timers, which outlive the screen, so
        // destroying the screen has to end the run by itself.
        screen.reset();
        test::drainEvents();
        EXPECT_EQ(server.paths.size(), 1);
    }
}
