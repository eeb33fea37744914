/*
 * Drives the feedback screen through its real widgets, while a scripted client takes the place of
 * the cloud. A click on the send button leads through the text check and, if needed, the restoring
 * of a sign-in to the client's post, whose result comes back as a snackbar and either closes the
 * screen or leaves it open. A home page lies beneath the screen, so the navigator's current page
 * tells which of the two happened. The client's flags, failure and gate must be set before the
 * click they are meant for.
 */
#include "app/core/errors/Exceptions.h"
#include "app/shell/feedback/FeedbackClient.h"
#include "app/shell/feedback/FeedbackScreen.h"
#include "app/shell/settings/PackageInfo.h"
#include "app/ui/widgets/BusyButton.h"
#include "tests/shell/support/ScreenFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace lockmere {
namespace {

using test::drainEvents;
using test::waitUntil;

// A scripted own-cloud client: records every request.
class FakeFeedbackClient final : public FeedbackClient {
public:
    bool isSignedIn() const override { return signedIn; }
    // Restores a stored sign-in or throws. The attempt is counted first, so failed ones show in
    // the count too.
    QCoro::Task<void> connect() override {
        ++connects;
        if (!storedSignIn)
            throw TandrelCloudException(QStringLiteral("Nicht angemeldet. Bitte zuerst bei Tandrel Cloud anmelden."));
        signedIn = true;
        co_return;
    }
    QCoro::Task<void> postFeedback(QString appVersion, QString deviceInfo, QString text, QString type) override {
        // Recorded before the gate and the failure, so the list counts attempts, not successes.
        posts.append({appVersion, deviceInfo, text, type});
        // Holds the request in flight until the test opens the gate; without one, the request ends
        // at once.
        if (gate)
            co_await gate->pass();
        // Takes the failure out as it is used: it hits one request, and the next one works unless
        // a new failure is set.
        if (auto f = std::exchange(failure, nullptr))
            std::rethrow_exception(f);
    }

    bool signedIn = true;
    bool storedSignIn = false;
    int connects = 0;
    QList<QStringList> posts;
    std::exception_ptr failure;
    // Borrowed from the test that sets it, and must outlive the request waiting on it.
    test::Gate* gate = nullptr;
};

class FeedbackScreenTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        // Comes first, as show() needs what the base fixture sets up.
        ScreenFixture::SetUp();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2+17"));
        home = show(new Page(QStringLiteral("Einstellungen")));
        client = std::make_shared<FakeFeedbackClient>();
        screen = show(new FeedbackScreen(client));
    }
    void send(const QString& text) {
        // Replaces whatever the field held, so a test can call this again while the screen is
        // open.
        test::childNamed<QPlainTextEdit>(screen, "feedbackText")->setPlainText(text);
        QTest::mouseClick(test::childNamed<BusyButton>(screen, "feedbackSendButton"), Qt::LeftButton);
        drainEvents();
    }

    Page* home = nullptr;
    std::shared_ptr<FakeFeedbackClient> client;
    // Becomes null by itself when the screen is deleted after a successful send.
    QPointer<FeedbackScreen> screen;
    // Runs when the fixture is destroyed, so the version is also reset after an assertion ends a
    // test early.
    const test::OnExit restoreVersion{[] { QCoreApplication::setApplicationVersion(QString()); }};  // set in SetUp
};

TEST_F(FeedbackScreenTest, TheTextNeedsTenCharactersAfterTrimming) {
    // Fifteen characters as typed, nine after trimming: one too few.
    send(QStringLiteral("   123456789   "));
    EXPECT_EQ(test::childNamed<QLabel>(screen, "feedbackTextError")->text(),
              QStringLiteral("Bitte gib etwas mehr Details an (min. 10 Zeichen)."));
    // Blanks alone count as no text and get the other message.
    send(QStringLiteral(" \n  "));
    EXPECT_EQ(test::childNamed<QLabel>(screen, "feedbackTextError")->text(),
              QStringLiteral("Bitte beschreibe dein Feedback."));
    EXPECT_TRUE(client->posts.isEmpty());

    send(QStringLiteral("  \n1234567890 \n"));
    ASSERT_EQ(client->posts.size(), 1);
    // The values are version, device, trimmed text and type. No type was chosen, so "bug" is the
    // preselected one.
    EXPECT_EQ(client->posts[0], (QStringList{"1.4.2+17", "windows " + operatingSystemVersion(), "1234567890", "bug"}));
    EXPECT_EQ(snackbarText(), QStringLiteral("Danke für dein Feedback!"));
    EXPECT_EQ(navigator->currentPage(), home);
}

TEST_F(FeedbackScreenTest, TheTypesGoOutUnderTheirWireValues) {
    const std::pair<FeedbackType, QString> cases[] = {
        {FeedbackType::feature, QStringLiteral("feature")},
        {FeedbackType::other, QStringLiteral("sonstiges")},
        {FeedbackType::bug, QStringLiteral("bug")},
    };
    client->failure = nullptr;
    for (const auto& [type, wire] : cases) {
        SCOPED_TRACE(wire.toStdString());
        // A successful send closes the screen, so the next round needs a new one.
        if (!screen)
            screen = show(new FeedbackScreen(client));
        test::childNamed<QPlainTextEdit>(screen, "feedbackText")
            ->setPlainText(QStringLiteral("Schon getippt, bleibt stehen"));
        // The text is entered before the type changes: only the placeholder may follow the type.
        QTest::mouseClick(screen->segment(type), Qt::LeftButton);
        EXPECT_EQ(screen->feedbackType(), type);
        EXPECT_EQ(test::childNamed<QPlainTextEdit>(screen, "feedbackText")->toPlainText(),
                  QStringLiteral("Schon getippt, bleibt stehen"));
        EXPECT_EQ(test::childNamed<QPlainTextEdit>(screen, "feedbackText")->placeholderText(), feedbackTypeHint(type));
        QTest::mouseClick(test::childNamed<BusyButton>(screen, "feedbackSendButton"), Qt::LeftButton);
        // The fourth value is the type. It differs in each round, so the post of an earlier round
        // cannot end the wait.
        ASSERT_TRUE(waitUntil([&] { return !client->posts.isEmpty() && client->posts.last()[3] == wire; }));
        // Lets the closed screen be deleted before the next round asks whether it is still there.
        drainEvents();
    }
}

TEST_F(FeedbackScreenTest, WithoutSignInNothingIsSent) {
    client->signedIn = false;
    send(QStringLiteral("Die Suche findet nichts"));
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    // The screen's own wording, not the text of the exception that connect threw.
    EXPECT_EQ(snackbarText(), QStringLiteral("Bitte melde dich zuerst bei Tandrel Cloud an."));
    EXPECT_EQ(client->connects, 1);
    EXPECT_TRUE(client->posts.isEmpty());
    // Not busy, so the same screen can send again below.
    EXPECT_FALSE(screen->isBusy());

    // A stored sign-in is restored first.
    clearSnackbar();
    client->storedSignIn = true;
    // The text is still in the field from the refused attempt, so a click is enough.
    QTest::mouseClick(test::childNamed<BusyButton>(screen, "feedbackSendButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return client->posts.size() == 1; }));
}

TEST_F(FeedbackScreenTest, FailuresKeepTheScreenAndTheText) {
    test::Gate gate;
    client->gate = &gate;
    client->failure = std::make_exception_ptr(TandrelCloudException(QStringLiteral("Zu viele Anfragen.")));
    send(QStringLiteral("Absturz beim Import"));
    // The request waits at the gate. Without it, the request could be over before the busy state
    // is seen.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(test::childNamed<BusyButton>(screen, "feedbackSendButton")->isEnabled());
    gate.open();
    ASSERT_TRUE(waitUntil([this] { return !screen->isBusy(); }));
    // The message of a cloud exception is shown as it is.
    EXPECT_EQ(snackbarText(), QStringLiteral("Zu viele Anfragen."));
    EXPECT_EQ(test::childNamed<QPlainTextEdit>(screen, "feedbackText")->toPlainText(),
              QStringLiteral("Absturz beim Import"));

    // Any other exception gets the general connection message instead of its own text. The gate
    // stays open from before, so this request is not held.
    client->failure = std::make_exception_ptr(std::runtime_error("timeout"));
    QTest::mouseClick(test::childNamed<BusyButton>(screen, "feedbackSendButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return client->posts.size() == 2 && !screen->isBusy(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Verbindungsfehler. Bitte prüfe deine Internetverbindung."));
    EXPECT_EQ(navigator->currentPage(), screen.data());
}

TEST_F(FeedbackScreenTest, TheTextStopsAtFiveThousandCharacters) {
    // Three characters over the limit; they are cut off, and the counter shows the shortened
    // length.
    test::childNamed<QPlainTextEdit>(screen, "feedbackText")->setPlainText(QString(5003, QLatin1Char('x')));
    EXPECT_EQ(test::childNamed<QPlainTextEdit>(screen, "feedbackText")->toPlainText().size(), 5000);
    EXPECT_EQ(test::childNamed<QLabel>(screen, "feedbackCounter")->text(), QStringLiteral("5000/5000"));
}

}  // namespace
}  // namespace lockmere
