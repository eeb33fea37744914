/*
 * Shows a failed sync with its title, message, advice and, where it applies, the announced
 * automatic retry. Everything but the message and the attempt count is derived from the
 * SyncErrorKind by small functions that need no widget. The banner neither syncs nor runs a timer:
 * its buttons emit retryRequested or dismissRequested, and the owner acts on them. The text labels
 * start empty, so setFailure() has to be called before the banner is shown.
 */
#include "app/sync/screens/SyncErrorBanner.h"

#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lockmere {

namespace {

// unknown leaves the switch for the common return, and there is no default, so a compiler with
// switch warnings points out a kind added later. titleOf() and detailOf() are built the same way.
char16_t iconOf(SyncErrorKind kind) {
    switch (kind) {
        case SyncErrorKind::network:
            return syncicons::wifiOff;
        case SyncErrorKind::timeout:
            return syncicons::timerOff;
        case SyncErrorKind::applyFailed:
            return syncicons::block;
        case SyncErrorKind::unknown:
            break;
    }
    return icons::error;
}

}  // namespace

QString SyncErrorBanner::titleOf(SyncErrorKind kind) {
    switch (kind) {
        case SyncErrorKind::network:
            return QStringLiteral("Offline");
        case SyncErrorKind::timeout:
            return QStringLiteral("Zeitüberschreitung");
        case SyncErrorKind::applyFailed:
            return QStringLiteral("Lokal nicht übernommen");
        case SyncErrorKind::unknown:
            break;
    }
    return QStringLiteral("Synchronisation fehlgeschlagen");
}

// General advice that goes below the caller's own message. The 60s is plain text here, so it has
// to be changed by hand if the time limit changes.
QString SyncErrorBanner::detailOf(SyncErrorKind kind) {
    switch (kind) {
        case SyncErrorKind::network:
            return QStringLiteral("Sobald wieder Internet verfügbar ist, kannst du es erneut versuchen.");
        case SyncErrorKind::timeout:
            return QStringLiteral("Der Server hat länger als 60s nicht geantwortet.");
        case SyncErrorKind::applyFailed:
            return QStringLiteral(
                "Die Server-Daten konnten lokal nicht entschlüsselt werden — bitte den Tresor erneut entsperren.");
        case SyncErrorKind::unknown:
            break;
    }
    return QStringLiteral("Bitte später erneut versuchen.");
}

// Gives nothing for a kind that is not retried automatically or when no attempt has failed yet.
// The second test also keeps the shift below from getting a negative count.
std::optional<QString> SyncErrorBanner::retryLine(SyncErrorKind kind, int failedAttempts) {
    if (!SyncErrorState::isRetried(kind) || failedAttempts < 1)
        return std::nullopt;
    // The delay doubles with each failure and stops at 16 s: 1 failure gives 1 << 0 = 1, 3 give 1
    // << 2 = 4, and 5 or more give 1 << 4 = 16.
    const int seconds = 1 << std::min(failedAttempts - 1, 4);
    // The number shown is that of the coming attempt: after 3 failures the line says 4 s and
    // "Versuch 4". This only announces the delay, so the code that arms the timer must use the
    // same steps.
    return QStringLiteral("Automatischer Retry in ca. %1 s (Versuch %2).").arg(seconds).arg(failedAttempts + 1);
}

SyncErrorBanner::SyncErrorBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("syncErrorBanner"));
    const ThemeColors& colors = ThemeColors::of(nullptr);
    const QColor red = colors.error;
    // Bound to the object name, so that the tinted background and border do not spread to the
    // labels and buttons inside.
    setStyleSheet(QStringLiteral("#syncErrorBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(withOpacity(red, 0.08)), cssColor(withOpacity(red, 0.30))));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 16);
    layout->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    icon_ = glyphLabel(icons::error, 22, red, this);
    head->addWidget(icon_);
    title_ = plainLabel(QString(), 14, this, QFont::Bold);
    title_->setObjectName(QStringLiteral("syncErrorTitle"));
    setLabelColor(title_, red);
    head->addWidget(title_, 1);
    // The cross and "Später" both emit dismissRequested; the banner does not hide itself.
    close_ = new IconActionButton(
        icons::close, QStringLiteral("Verbergen"), [this] { emit dismissRequested(); }, colors.secondaryText, this);
    close_->setObjectName(QStringLiteral("syncErrorCloseButton"));
    head->addWidget(close_);
    layout->addLayout(head);

    message_ = plainLabel(QString(), 13, this);
    message_->setObjectName(QStringLiteral("syncErrorMessage"));
    layout->addWidget(message_);
    detail_ = plainLabel(QString(), 12, this);
    detail_->setObjectName(QStringLiteral("syncErrorDetail"));
    setLabelColor(detail_, withOpacity(colors.onSurface, 0.65));
    layout->addWidget(detail_);
    retry_ = plainLabel(QString(), 12, this);
    retry_->setObjectName(QStringLiteral("syncErrorRetryLine"));
    QFont italic = retry_->font();
    italic.setItalic(true);
    retry_->setFont(italic);
    setLabelColor(retry_, withOpacity(colors.onSurface, 0.65));
    layout->addWidget(retry_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    retryButton_ = new QPushButton(glyphIcon(icons::refresh, colors.onError), QStringLiteral("Jetzt erneut"), this);
    retryButton_->setObjectName(QStringLiteral("syncErrorRetryButton"));
    retryButton_->setCursor(Qt::PointingHandCursor);
    // The arguments follow the marker numbers, not their place in the string: %1 is the
    // background, %2 the hover colour, %3 the text. On hover the red gets lighter in a dark theme
    // and darker in a light one.
    retryButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %3; padding: 10px 18px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(cssColor(red), cssColor(colors.dark ? red.lighter(110) : red.darker(115)), cssColor(colors.onError)));
    connect(retryButton_, &QPushButton::clicked, this, &SyncErrorBanner::retryRequested);
    buttons->addWidget(retryButton_);
    later_ = syncTextButton(QStringLiteral("Später"), this);
    later_->setObjectName(QStringLiteral("syncErrorLaterButton"));
    connect(later_, &QPushButton::clicked, this, &SyncErrorBanner::dismissRequested);
    buttons->addWidget(later_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

// Sets every part that depends on the failure, so a banner that is already showing can be reused
// for the next one without leftovers. It does not change the visibility of the banner itself.
void SyncErrorBanner::setFailure(const QString& message, SyncErrorKind kind, int failedAttempts) {
    icon_->setText(glyphText(iconOf(kind)));
    title_->setText(titleOf(kind));
    message_->setText(message);
    detail_->setText(detailOf(kind));
    const std::optional<QString> line = retryLine(kind, failedAttempts);
    retry_->setText(line.value_or(QString()));
    // Hidden rather than left empty, so that the layout keeps no gap for it.
    retry_->setVisible(line.has_value());
    // After applyFailed the advice is to unlock the vault again, so no immediate retry is offered;
    // the cross and "Später" remain.
    retryButton_->setVisible(kind != SyncErrorKind::applyFailed);
}

}  // namespace lockmere
