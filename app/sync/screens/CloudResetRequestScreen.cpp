/*
 * Takes an e-mail address, posts it to the backend's deletion-request endpoint and shows either a
 * confirmation or an error. The state lives in busy_, errorText_ and infoText_:
 * requestCloudDeletion() changes them, then calls apply() to copy them into the widgets. The
 * button and the Return key start the same coroutine, and busy_ keeps a second start from sending
 * again. The coroutine can outlive the screen, so after waiting for the reply it checks that the
 * screen still exists before it uses a member.
 */
#include "app/sync/screens/CloudResetRequestScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/sync/SyncLog.h"
#include "app/sync/screens/SyncScreenFailureText.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageColumn.h"

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace lockmere {

namespace {

// 30 s, set as the timeout of the request. The form stays busy until send() ends, so a larger
// value can also keep it locked longer when the server is silent.
constexpr std::chrono::milliseconds kRequestLimit{30000};
// The reply is a short JSON object at most.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

// The reply's "error" when the body is a JSON object holding it as text.
std::optional<QString> replyError(const HttpReply& reply) {
    try {
        const nlohmann::ordered_json body = reply.json();
        // The order of the tests matters: body is const, and a const lookup must not ask for a
        // missing key, so contains() comes before it. {"error":"x"} yields x, while {"error":5},
        // {} and [] fall through to nullopt.
        if (body.is_object() && body.contains("error") && body["error"].is_string())
            return QString::fromStdString(body["error"].get<std::string>());
    } catch (const std::exception&) {
        // Not JSON (an HTML error page): the status alone.
    }
    return std::nullopt;
}

}  // namespace

// The factory is only stored here; a client is made anew for each request.
CloudResetRequestScreen::CloudResetRequestScreen(ClientFactory makeClient, QWidget* parent)
    : QWidget(parent), makeClient_(std::move(makeClient)) {
    setObjectName(QStringLiteral("CloudResetRequestScreen"));
    const ThemeColors& c = ThemeColors::of(nullptr);
    const PageColumn column = PageColumn::fill(this, QMargins(24, 24, 24, 24), 16);
    QWidget* content = column.content;
    QVBoxLayout* layout = column.layout;

    layout->addWidget(messageBox(QStringLiteral("cloudResetWarning"), syncicons::warning, c.error,
                                 QStringLiteral("ACHTUNG: Diese Aktion loescht deinen gesamten Cloud-Tresor "
                                                "unwiderruflich. 7 Tage Grace-Period. Nur verwenden, wenn du KEIN "
                                                "Recovery-Code und KEIN Master-Passwort mehr hast."),
                                 content));
    layout->addWidget(plainLabel(QStringLiteral("Ablauf"), 16, content, QFont::DemiBold));
    QLabel* steps = plainLabel(QStringLiteral("1. Du gibst hier deine E-Mail ein.\n"
                                              "2. Wir senden dir einen Bestaetigungs-Link (15 Min gueltig).\n"
                                              "3. Nach Klick beginnt eine 7-Tage-Frist.\n"
                                              "4. Loggst du dich innerhalb der Frist ein, wird der Vorgang "
                                              "abgebrochen.\n"
                                              "5. Nach 7 Tagen ohne Login wird dein Tresor endgueltig geloescht."),
                               14, content);
    steps->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(steps);

    email_ = new QLineEdit(content);
    email_->setPlaceholderText(QStringLiteral("E-Mail-Adresse"));
    email_->setAccessibleName(QStringLiteral("E-Mail-Adresse"));
    email_->addAction(glyphIcon(syncicons::email), QLineEdit::LeadingPosition);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    layout->addWidget(email_);

    error_ = plainLabel(QString(), 13, content);
    error_->setObjectName(QStringLiteral("cloudResetError"));
    setLabelColor(error_, c.error);
    layout->addWidget(error_);
    // The message sits in its own frame, and apply() hides the frame rather than the label, so
    // that no empty tinted box is left behind.
    infoBox_ = tintedBox(QStringLiteral("cloudResetInfo"), c.primary, 0.10, 0.30, 12, content);
    auto* infoLayout = new QVBoxLayout(infoBox_);
    infoLayout->setContentsMargins(12, 12, 12, 12);
    info_ = plainLabel(QString(), 13, infoBox_);
    info_->setObjectName(QStringLiteral("cloudResetInfoText"));
    setLabelColor(info_, c.primary);
    infoLayout->addWidget(info_);
    layout->addWidget(infoBox_);

    button_ = new ProgressButton(QStringLiteral("Loesch-Email anfordern"), icons::deleteIcon, content);
    button_->setObjectName(QStringLiteral("cloudResetRequestButton"));
    button_->setColors(c.error, c.onError);
    connect(button_, &QPushButton::clicked, this,
            [this] { runDetached(requestCloudDeletion(), QStringLiteral("requestCloudDeletion")); });
    // Return does not go through the button, so the button's state cannot hold it back; the busy_
    // check in the coroutine does.
    connect(email_, &QLineEdit::returnPressed, this,
            [this] { runDetached(requestCloudDeletion(), QStringLiteral("requestCloudDeletion")); });
    layout->addWidget(button_);
    layout->addStretch(1);

    // Marks the content's height as depending on its width, so that text which wraps in a narrow
    // column can get the extra lines.
    QSizePolicy policy = content->sizePolicy();
    policy.setHeightForWidth(true);
    content->setSizePolicy(policy);
    // Both texts are still unset, so this first call hides the error label and the info box.
    apply();
}

// Must be called after each change of the three state members, since nothing else updates the
// widgets. Visibility follows has_value(), not the text: a set but empty string would still show
// its widget.
void CloudResetRequestScreen::apply() {
    error_->setText(errorText_.value_or(QString()));
    error_->setVisible(errorText_.has_value());
    info_->setText(infoText_.value_or(QString()));
    infoBox_->setVisible(infoText_.has_value());
    button_->setBusy(busy_);
}

// The tab is on screen: it exists, its page is on the navigator, and the user has not left it.
bool CloudResetRequestScreen::isShownHere() const { return isStillShown(this) && isVisible(); }

// QCoro tasks start at once, so everything up to the co_await runs inside the click, and a second
// click already finds busy_ set. Each exit after that point must clear busy_ again, except when
// the screen is gone.
QCoro::Task<void> CloudResetRequestScreen::requestCloudDeletion() {
    if (busy_)
        co_return;
    const QString email = email_->text().trimmed();
    // A coarse check: " a@ " is trimmed to "a@" and passes, "anna" is refused. It comes before
    // busy_ is set, so this exit has nothing to undo.
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        errorText_ = QStringLiteral("Bitte gueltige E-Mail-Adresse eingeben.");
        apply();
        co_return;
    }
    busy_ = true;
    errorText_.reset();
    infoText_.reset();
    apply();

    // Taken before the wait, because the event loop goes on meanwhile and may delete the screen.
    // The pointer lives in the coroutine frame and then turns null.
    QPointer<CloudResetRequestScreen> self(this);
    // A local of the coroutine, not a member: the client outlasts the screen if the screen is
    // deleted during send().
    std::unique_ptr<PinnedHttpClient> client = makeClient_ ? makeClient_() : createPinnedHttpClient();
    // Built as JSON instead of by joining strings, so that quotes or backslashes in the address
    // are escaped.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = email.toStdString();
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(CloudConfig::current().baseUrl() + QStringLiteral("/auth/reset/request"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = kRequestLimit;
    request.maxReplyBytes = kMaxReplyBytes;
    // After the try block reply is set if send() returned, and failure if it threw a
    // std::exception. An empty reply below therefore means that failure holds the text.
    std::optional<HttpReply> reply;
    std::optional<QString> failure;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const std::exception& e) {
        logFailure(lcSync(), QStringLiteral("requestCloudDeletion"), e);
        failure = syncScreenFailureText(SyncScreenAction::deletionRequest, std::current_exception());
    }
    // Touches locals only, so it can come before the check of self and the client is closed even
    // when the screen is gone.
    client->close();
    client.reset();

    if (!self)
        co_return;
    if (!isShownHere()) {
        // Left while the request ran: nothing of it is shown, the form is ready again.
        busy_ = false;
        apply();
        co_return;
    }
    if (!reply) {
        errorText_ = failure;
    } else if (reply->status == 200 || reply->status == 202) {
        // Both statuses give the same conditional sentence ("Wenn ... existiert"), so the screen
        // does not claim that the address has an account.
        infoText_ = QStringLiteral(
                        "Wenn fuer %1 ein Konto existiert, wurde ein Bestaetigungs-Link versendet. Pruefe "
                        "dein Postfach. Nach Klick auf den Link hast du 7 Tage Zeit, den Vorgang durch "
                        "Einloggen abzubrechen.")
                        .arg(email);
    } else {
        // A 500 with an HTML body shows "Fehler (500)"; a reply with an error text shows that text
        // unchanged.
        errorText_ = replyError(*reply).value_or(QStringLiteral("Fehler (%1)").arg(reply->status));
    }
    busy_ = false;
    apply();
}

}  // namespace lockmere
