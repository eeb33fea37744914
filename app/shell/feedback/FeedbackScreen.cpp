/*
 * Builds the feedback form and sends what the user entered. The constructor lays out type
 * segments, text field, send button and info box; the chosen type is kept in `type_` and also sets
 * the field's placeholder. `limitText` runs on every text change and keeps length and counter in
 * step. A click on the button starts `sendFeedback`, which validates, restores the sign-in if
 * needed, posts, and closes the page on success. It is a coroutine, so the screen can be destroyed
 * while it waits.
 */
#include "app/shell/feedback/FeedbackScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/feedback/FeedbackClient.h"
#include "app/shell/settings/PackageInfo.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/BusyButton.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageColumn.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kMessageMs = 4000;

}  // namespace

FeedbackScreen::FeedbackScreen(std::shared_ptr<FeedbackClient> client, QWidget* parent)
    : Page(QStringLiteral("Feedback senden"), parent), client_(std::move(client)) {
    setObjectName(QStringLiteral("FeedbackScreen"));
    const PageColumn column = PageColumn::create(QMargins(16, 16, 16, 24), 0);
    QWidget* content = column.content;
    QVBoxLayout* layout = column.layout;

    auto* heading = new QLabel(QStringLiteral("Was möchtest du melden?"), content);
    heading->setFont(AppFonts::text(16, QFont::DemiBold));
    layout->addWidget(heading);
    layout->addSpacing(12);

    layout->addWidget(buildSegments(content));
    layout->addSpacing(16);

    buildTextSection(layout, content);
    layout->addSpacing(24);

    send_ = new BusyButton(QStringLiteral("Feedback absenden"), content);
    send_->setObjectName(QStringLiteral("feedbackSendButton"));
    send_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The click handler cannot await, so the task runs detached and `sendFeedback` has to guard
    // against the screen's destruction itself.
    connect(send_, &QPushButton::clicked, this,
            [this] { runDetached(sendFeedback(), QStringLiteral("sendFeedback")); });
    layout->addWidget(send_);
    layout->addSpacing(24);

    layout->addWidget(buildInfoBox(content));
    layout->addStretch(1);

    // Wrapped texts need the height for the width they get.
    QSizePolicy policy = content->sizePolicy();
    policy.setHeightForWidth(true);
    content->setSizePolicy(policy);
    setBody(column.scroll);
}

// The segmented button: one bordered row, exactly one segment selected.
QFrame* FeedbackScreen::buildSegments(QWidget* content) {
    const ThemeColors& c = ThemeColors::of(nullptr);
    auto* segmentRow = new QFrame(content);
    segmentRow->setObjectName(QStringLiteral("feedbackSegments"));
    // The radii belong together: 20px outside less the 1px border gives 19px for the segments. The
    // layout margin of 1 below keeps the checked segment's background off the border.
    segmentRow->setStyleSheet(
        QStringLiteral("#feedbackSegments { border: 1px solid %1; border-radius: 20px; }"
                       "#feedbackSegments QPushButton { background: transparent; color: %2; border: none;"
                       " border-radius: 19px; padding: 8px 4px; font-size: 13px; font-weight: 500; }"
                       "#feedbackSegments QPushButton:checked { background: %3; color: %4; }")
            .arg(cssColor(c.outline), cssColor(c.onSurface), cssColor(withOpacity(c.primary, 0.2)),
                 cssColor(c.primary)));
    auto* segmentLayout = new QHBoxLayout(segmentRow);
    segmentLayout->setContentsMargins(1, 1, 1, 1);
    segmentLayout->setSpacing(0);
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    for (FeedbackType type : feedbackTypes()) {
        auto* button = new QPushButton(glyphIcon(feedbackTypeIcon(type)), feedbackTypeLabel(type), segmentRow);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFont(AppFonts::text(13));
        // The button id is the enum's number, which `idClicked` casts back. No type may have the
        // value -1, because `QButtonGroup` then assigns an id of its own.
        segments_->addButton(button, static_cast<int>(type));
        segmentLayout->addWidget(button);
    }
    // `type_` must be one of `feedbackTypes()`, otherwise the group has no button for it and
    // returns null.
    segments_->button(static_cast<int>(type_))->setChecked(true);
    // `idClicked` comes from clicks and not from `setChecked`, so `setFeedbackType` can check the
    // button without being called again. It also uses `text_`, which is created after the
    // segments, so it must not run during construction.
    connect(segments_, &QButtonGroup::idClicked, this,
            [this](int id) { setFeedbackType(static_cast<FeedbackType>(id)); });
    return segmentRow;
}

// The text, with the error and the character count below it.
void FeedbackScreen::buildTextSection(QVBoxLayout* layout, QWidget* content) {
    text_ = new QPlainTextEdit(content);
    text_->setObjectName(QStringLiteral("feedbackText"));
    text_->setPlaceholderText(feedbackTypeHint(type_));
    text_->setAccessibleName(QStringLiteral("Feedback"));
    const int lineHeight = QFontMetrics(text_->font()).lineSpacing();
    // Room for eight lines plus 30 pixels for frame and margins: a line spacing of 17 gives 17 * 8
    // + 30 = 166.
    text_->setFixedHeight(lineHeight * 8 + 30);
    connect(text_, &QPlainTextEdit::textChanged, this, &FeedbackScreen::limitText);
    layout->addWidget(text_);
    layout->addSpacing(4);
    auto* below = new QHBoxLayout;
    error_ = new QLabel(content);
    error_->setObjectName(QStringLiteral("feedbackTextError"));
    error_->setProperty("role", QStringLiteral("error"));
    error_->setFont(AppFonts::text(12));
    error_->setWordWrap(true);
    below->addWidget(error_, 1);
    // The starting count is written here because `limitText` fills the label only after a first
    // change.
    counter_ = new QLabel(QStringLiteral("0/%1").arg(kFeedbackMaxLength), content);
    counter_->setObjectName(QStringLiteral("feedbackCounter"));
    counter_->setProperty("role", QStringLiteral("muted"));
    counter_->setFont(AppFonts::text(12));
    below->addWidget(counter_, 0, Qt::AlignTop);
    layout->addLayout(below);
}

QFrame* FeedbackScreen::buildInfoBox(QWidget* content) {
    const ThemeColors& c = ThemeColors::of(nullptr);
    auto* info = new QFrame(content);
    info->setObjectName(QStringLiteral("feedbackInfo"));
    info->setStyleSheet(QStringLiteral("#feedbackInfo { background: %1; border-radius: 12px; }")
                            .arg(cssColor(withOpacity(c.onSurface, 0.05))));
    auto* infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(16, 12, 16, 12);
    infoLayout->setSpacing(12);
    auto* infoIcon = new QLabel(glyphText(icons::infoOutline), info);
    infoIcon->setFont(AppFonts::icon(20));
    // Secondary, not muted: the muted grey reads at only 4.4:1 on the tinted box.
    infoIcon->setProperty("role", QStringLiteral("secondary"));
    infoLayout->addWidget(infoIcon, 0, Qt::AlignTop);
    auto* infoText = new QLabel(QStringLiteral("Dein Feedback hilft uns Lockmere zu verbessern. Wir melden uns bei "
                                               "dir falls wir Rückfragen haben."),
                                info);
    infoText->setWordWrap(true);
    infoText->setFont(AppFonts::text(12));
    infoText->setProperty("role", QStringLiteral("secondary"));
    infoLayout->addWidget(infoText, 1);
    return info;
}

QPushButton* FeedbackScreen::segment(FeedbackType type) const {
    return qobject_cast<QPushButton*>(segments_->button(static_cast<int>(type)));
}

// Checking the button is redundant after a click, but keeps the segments right when the type is
// set from code.
void FeedbackScreen::setFeedbackType(FeedbackType type) {
    type_ = type;
    segments_->button(static_cast<int>(type))->setChecked(true);
    text_->setPlaceholderText(feedbackTypeHint(type));
}

// Lengths are UTF-16 units, so an emoji outside the basic plane counts as two. Overlong text is
// cut at its end, even when the new characters were inserted further up.
void FeedbackScreen::limitText() {
    const QString text = text_->toPlainText();
    if (text.size() > kFeedbackMaxLength) {
        QTextCursor cursor = text_->textCursor();
        // `setPlainText` moves the cursor to the start, so its place is saved first and capped to
        // the shortened text. With a limit of 10, a cursor at 12 returns to 10 and one at 4 stays
        // at 4.
        const int position = qMin(cursor.position(), kFeedbackMaxLength);
        text_->setPlainText(text.left(kFeedbackMaxLength));
        cursor = text_->textCursor();
        cursor.setPosition(position);
        text_->setTextCursor(cursor);
        return;  // setPlainText comes back here with the shortened text
    }
    counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kFeedbackMaxLength));
}

bool FeedbackScreen::validateForm() {
    const std::optional<QString> error = feedbackTextError(text_->toPlainText());
    // A valid text clears the message left by an earlier attempt.
    error_->setText(error.value_or(QString()));
    text_->setProperty("error", error.has_value());
    // Qt does not re-evaluate style sheet rules when a dynamic property changes; unpolish and
    // polish make the new `error` value visible.
    text_->style()->unpolish(text_);
    text_->style()->polish(text_);
    return !error;
}

QCoro::Task<void> FeedbackScreen::sendFeedback() {
    if (busy_ || !validateForm() || !client_)
        co_return;
    // `self` turns null when the screen is destroyed during an await, and must be checked after
    // each one before any member is used. The local `client` keeps the client alive for the
    // running request even if the screen and its `client_` are gone.
    QPointer<FeedbackScreen> self(this);
    std::shared_ptr<FeedbackClient> client = client_;

    if (!client->isSignedIn()) {
        bool connected = true;
        try {
            co_await client->connect();
        } catch (...) {
            // The reason is dropped: a failed restore leads to the same sign-in hint as a missing
            // one.
            connected = false;
        }
        if (!self)
            co_return;
        // The state is asked again because `connect` may return without an error and still leave
        // the client signed out.
        if (!connected || !client->isSignedIn()) {
            showSnackbar(this, QStringLiteral("Bitte melde dich zuerst bei Tandrel Cloud an."), kMessageMs);
            co_return;
        }
    }

    busy_ = true;
    send_->setBusy(true);
    const std::optional<PackageInfo> package = readPackageInfo();
    // Missing package information is no reason to stop; `feedbackAppVersion` then gets two empty
    // strings.
    const QString appVersion =
        feedbackAppVersion(package ? package->version : QString(), package ? package->buildNumber : QString());
    const QString deviceInfo = feedbackDeviceInfo(operatingSystemVersion());
    const QString type = feedbackTypeWireValue(type_);
    // Type and text are taken before the request, so edits made while it runs do not change what
    // is sent.
    const QString text = text_->toPlainText().trimmed();

    std::optional<QString> error;
    try {
        co_await client->postFeedback(appVersion, deviceInfo, text, type);
    } catch (...) {
        // The failure becomes a text here, so it can be shown after the check that the screen
        // still exists.
        error = shellFailureText(ShellAction::feedback, std::current_exception());
    }
    if (!self)
        co_return;
    // Released before the result is examined, so after a failure the form stays open with its text
    // and can be sent again.
    busy_ = false;
    send_->setBusy(false);
    if (error) {
        showSnackbar(this, *error, kMessageMs);
        co_return;
    }
    showSnackbar(this, QStringLiteral("Danke für dein Feedback!"), kMessageMs);
    // The user may have moved on during the request. `pop` removes the top page, so it is called
    // only while that is this screen.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this)
        navigator->pop();
}

}  // namespace lockmere
