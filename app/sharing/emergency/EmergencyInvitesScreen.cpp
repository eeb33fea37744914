/*
 * Loads the user's invitations in a coroutine and shows one of five stacked views, chosen from the
 * loading flag, the two error fields and the list. The constructor builds the views once;
 * afterwards the load changes the fields and calls rebuild(), which alone switches views and makes
 * the rows. A row's buttons start the answer coroutine, which reports in a snackbar and, on
 * success, runs the load again. Both coroutines share one client, and both check that the screen
 * still exists before they touch it after a wait.
 */
#include "app/sharing/emergency/EmergencyInvitesScreen.h"

#include "app/core/async/Detached.h"
#include "app/sharing/SharingFailureText.h"
#include "app/sharing/emergency/EmergencyApiClient.h"
#include "app/sharing/emergency/EmergencyContactElements.h"
#include "app/sharing/emergency/EmergencyExceptions.h"
#include "app/sharing/emergency/EmergencyFailureLog.h"
#include "app/sharing/emergency/EmergencyListTile.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageColumn.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace lockmere {

namespace {

constexpr char16_t kCloudOff = 0xe2c1;
constexpr char16_t kMarkUnread = 0xe159;
constexpr int kMessageMs = 4000;

QString redStyle() { return QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(nullptr).error)); }

// A missing key and a value of another type both give nullopt instead of throwing, so {"id": 7}
// counts as having no id.
std::optional<QString> textOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString numberOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return QStringLiteral("?");
    const double value = it->get<double>();
    // The range is tested before the cast because converting NaN or a double too large for qint64
    // is undefined. The cast drops the fraction: 47.9 gives "47", while 1e9 itself already gives
    // "?".
    return std::isfinite(value) && std::abs(value) < 1e9 ? QString::number(static_cast<qint64>(value))
                                                         : QStringLiteral("?");
}

// Equal stretches above and below keep the child in the vertical middle. Adding it to the layout
// makes the holder its parent, so it is deleted along with the holder.
QWidget* centred(QWidget* child) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return holder;
}

}  // namespace

EmergencyInvitesScreen::EmergencyInvitesScreen(EmergencySessionToken token, EmergencyClientFactory clients,
                                               QWidget* parent)
    : Page(QStringLiteral("Emergency Invites"), parent), token_(std::move(token)), clients_(std::move(clients)) {
    setObjectName(QStringLiteral("EmergencyInvitesScreen"));
    stack_ = new QStackedWidget;

    spinner_ = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinner_);
    spinnerLayout->addWidget(new ProgressCircle(36, spinner_), 0, Qt::AlignCenter);
    stack_->addWidget(spinner_);

    // Network error: cloud-off icon, the text, and a retry button.
    auto* network = new QWidget;
    auto* networkLayout = new QVBoxLayout(network);
    networkLayout->setSpacing(12);
    auto* icon = new QLabel(glyphText(kCloudOff), network);
    icon->setFont(AppFonts::icon(48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setProperty("role", QStringLiteral("secondary"));
    networkLayout->addWidget(icon);
    networkText_ = new QLabel(network);
    networkText_->setWordWrap(true);
    networkText_->setAlignment(Qt::AlignCenter);
    networkText_->setStyleSheet(redStyle());
    networkLayout->addWidget(networkText_);
    auto* retry = new QPushButton(glyphIcon(icons::refresh, ThemeColors::of(nullptr).onPrimary),
                                  QStringLiteral("Erneut versuchen"), network);
    // With this as the context object, the connection ends when the screen is destroyed, so the
    // lambda cannot run on a dead screen.
    connect(retry, &QPushButton::clicked, this,
            [this] { runDetached(_loadInvites(), QStringLiteral("_loadInvites")); });
    networkLayout->addWidget(retry, 0, Qt::AlignCenter);
    networkView_ = centred(network);
    stack_->addWidget(networkView_);

    errorText_ = new QLabel;
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setStyleSheet(redStyle());
    errorView_ = centred(errorText_);
    stack_->addWidget(errorView_);

    auto* empty = new QLabel(QStringLiteral("Keine offenen Einladungen."));
    empty->setAlignment(Qt::AlignCenter);
    empty->setProperty("role", QStringLiteral("secondary"));
    emptyView_ = centred(empty);
    stack_->addWidget(emptyView_);

    const PageColumn list = PageColumn::create(QMargins(0, 8, 0, 16), 0);
    listLayout_ = list.layout;
    listView_ = list.scroll;
    stack_->addWidget(listView_);
    setBody(stack_);

    // Both calls need every view and label made above, so they stay last. loading_ starts as true,
    // which makes this first call show the spinner.
    rebuild();
    runDetached(_loadInvites(), QStringLiteral("_loadInvites"));
}

EmergencyInvitesScreen::~EmergencyInvitesScreen() {
    // The client is null until a load or an answer has asked for one. A coroutine still waiting
    // holds its own shared_ptr, so the object outlives the screen even though it is closed here.
    if (client_)
        client_->close();
}

QWidget* EmergencyInvitesScreen::currentView() const { return stack_->currentWidget(); }

QString EmergencyInvitesScreen::inviteTitle(const Json& invite) {
    return textOf(invite, "ownerEmail").value_or(QStringLiteral("?"));
}

QString EmergencyInvitesScreen::inviteSubtitle(const Json& invite) {
    // The three texts go into a single arg() call, which fills the places in one pass. With
    // chained calls, a "%2" inside the status text would be taken for a place to fill.
    QString line = QStringLiteral("Status: %1 - %2 - Wartezeit %3 Stunden")
                       .arg(emergencyStatusText(invite), emergencyThresholdText(invite), numberOf(invite, "waitHours"));
    if (const auto created = textOf(invite, "createdAt")) {
        const QDateTime when = QDateTime::fromString(*created, Qt::ISODateWithMs);
        // A date that does not parse is left out and the rest of the line stays. The shift to
        // local time can change the day: 23:30 UTC shows the next day's date in a zone one hour
        // ahead.
        if (when.isValid())
            line += QStringLiteral(" - seit ") + when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
    }
    return line;
}

void EmergencyInvitesScreen::rebuild() {
    // The order of the tests matters: a network failure sets error_ too, so networkError_ must be
    // asked first or its view with the retry button would not appear. The list is looked at only
    // when no load is running and none has failed.
    if (loading_) {
        stack_->setCurrentWidget(spinner_);
    } else if (networkError_) {
        networkText_->setText(error_.value_or(QStringLiteral("Netzwerkfehler")));
        stack_->setCurrentWidget(networkView_);
    } else if (error_) {
        errorText_->setText(*error_);
        stack_->setCurrentWidget(errorView_);
    } else if (invites_.isEmpty()) {
        stack_->setCurrentWidget(emptyView_);
    } else {
        // Empties the layout from the front, including the stretch at the end, which is an item
        // without a widget. takeAt() hands the item over, so it is deleted here, while the row is
        // hidden at once because deleteLater() would leave it visible until the event loop runs.
        while (QLayoutItem* item = listLayout_->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();  // a row's own button may be the sender
            }
            delete item;
        }
        for (const Json& invite : invites_) {
            auto* tile = new EmergencyListTile(kMarkUnread, inviteTitle(invite), inviteSubtitle(invite));
            tile->setObjectName(QStringLiteral("emergencyInviteTile"));
            const auto status = invite.find("status");
            const auto id = textOf(invite, "id");
            // Only a pending invitation with a text id gets buttons; others are shown as plain
            // rows. Comparing the JSON value directly means a status that is not a string simply
            // compares unequal.
            if (id && status != invite.end() && *status == "pending") {
                auto* answers = new QWidget;
                auto* row = new QHBoxLayout(answers);
                row->setContentsMargins(0, 0, 8, 0);
                row->setSpacing(8);
                auto* decline = new QPushButton(QStringLiteral("Ablehnen"), answers);
                decline->setObjectName(QStringLiteral("declineInvite"));
                decline->setProperty("variant", QStringLiteral("text"));
                auto* accept = new QPushButton(QStringLiteral("Annehmen"), answers);
                accept->setObjectName(QStringLiteral("acceptInvite"));
                // The id is copied into the lambda, as the row must not depend on invites_, which
                // the next load replaces.
                connect(decline, &QPushButton::clicked, this,
                        [this, id = *id] { runDetached(_answerInvite(id, false), QStringLiteral("_answerInvite")); });
                connect(accept, &QPushButton::clicked, this,
                        [this, id = *id] { runDetached(_answerInvite(id, true), QStringLiteral("_answerInvite")); });
                row->addWidget(decline);
                row->addWidget(accept);
                tile->setTrailing(answers);
            }
            listLayout_->addWidget(tile);
        }
        // Takes up the spare height so that a few rows stay at the top instead of spreading out.
        listLayout_->addStretch(1);
        stack_->setCurrentWidget(listView_);
    }
}

QCoro::Task<void> EmergencyInvitesScreen::_loadInvites() {
    // The screen can be deleted while the coroutine waits. This guard lives in the coroutine's
    // frame and turns null then, so it can still be asked when `this` can't be used.
    QPointer<EmergencyInvitesScreen> self(this);
    if (!client_)
        client_ = makeEmergencyClient(clients_);
    // The local copy keeps the client alive through the wait, even if the screen and its member
    // go.
    const std::shared_ptr<EmergencyApiClient> client = client_;
    loading_ = true;
    // Old errors are cleared before rebuild(), so a retry shows the spinner and, if it succeeds,
    // leaves no earlier failure behind.
    error_.reset();
    networkError_ = false;
    rebuild();
    std::exception_ptr failure;
    try {
        // A token source that is unset or throws counts as not signed in, so the user reads the
        // sign-in request below and not a general error. _answerInvite has no such inner handler:
        // there the exception itself becomes the failure.
        const std::optional<QString> token = [this]() -> std::optional<QString> {
            try {
                return token_ ? token_() : std::nullopt;
            } catch (...) {
                return std::nullopt;
            }
        }();
        if (!token)
            throw EmergencyServiceException(QStringLiteral("Bitte zuerst bei Tandrel-Cloud anmelden."));
        QList<Json> list = co_await client->listInvitations(*token);
        if (!self)
            co_return;
        invites_ = std::move(list);
        loading_ = false;
    } catch (...) {
        // Only stores the exception. This handler can also run after the screen is gone, so
        // members are left alone until the guard has been asked.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        emergency::logFailure("_loadInvites", failure);
        try {
            // Rethrown only to learn its type: a network failure selects the view with the retry
            // button, and anything else is swallowed here because its text is set next.
            std::rethrow_exception(failure);
        } catch (const EmergencyNetworkException&) {
            networkError_ = true;
        } catch (...) {
        }
        // invites_ keeps the list of the last successful load, but the error hides it.
        error_ = sharingFailureText(SharingAction::emergencyInvitesLoad, failure);
        loading_ = false;
    }
    rebuild();
}

// The id is taken by value so that the coroutine owns it across the wait, whatever happens to the
// button's lambda when the rows are rebuilt.
QCoro::Task<void> EmergencyInvitesScreen::_answerInvite(QString id, bool accept) {
    QPointer<EmergencyInvitesScreen> self(this);
    if (!client_)
        client_ = makeEmergencyClient(clients_);
    const std::shared_ptr<EmergencyApiClient> client = client_;
    std::exception_ptr failure;
    try {
        const std::optional<QString> token = token_ ? token_() : std::nullopt;
        if (!token)
            throw EmergencyServiceException(QStringLiteral("Bitte zuerst bei Tandrel-Cloud anmelden."));
        co_await client->answerInvitation(*token, id, accept);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        emergency::logFailure("_answerInvite", failure);
        showSnackbar(this, sharingFailureText(SharingAction::emergencyAction, failure), kMessageMs,
                     SnackbarOptions{brand::danger, {}, {}});
        // The list is not reloaded after a failure, so the row keeps its buttons for another try.
        co_return;
    }
    showSnackbar(this,
                 accept ? QStringLiteral("Einladung angenommen. Du bist jetzt Notfallkontakt.")
                        : QStringLiteral("Einladung abgelehnt."),
                 kMessageMs);
    // The reload fetches the invitation's new status, which decides whether its row still has
    // buttons.
    co_await _loadInvites();
}

}  // namespace lockmere
