/*
 * Builds the card at the top of the breach check page, with a shield, an explanation and the
 * controls for a run. The card knows nothing of the check itself: clicks go out through the two
 * callbacks, and the owner reports progress back through setState(). That call swaps the start
 * button for a row with the progress and a stop button, so just one of the two is shown at a time.
 */
#include "app/entries/breach/BreachIntroCard.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

// For example, 3 and 8 give "Prüfe 3 / 8...".
QString BreachIntroCard::progressTextFor(int done, int total) {
    return QStringLiteral("Prüfe %1 / %2...").arg(done).arg(total);
}

BreachIntroCard::BreachIntroCard(std::function<void()> onStart, std::function<void()> onStop, QWidget* parent)
    : QFrame(parent) {
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    shield_ = new QLabel(this);
    shield_->setAlignment(Qt::AlignCenter);
    layout->addWidget(shield_);

    auto* heading = new QLabel(QStringLiteral("Datenleck-Prüfung"), this);
    heading->setFont(AppFonts::text(18, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* text =
        new QLabel(QStringLiteral("Prüft deine Passwörter anonym gegen die HaveIBeenPwned-Datenbank. Es werden "
                                  "nur die ersten 5 Zeichen des SHA-1-Hashes gesendet (k-Anonymity)."),
                   this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(text);
    layout->addSpacing(4);

    start_ = new QPushButton(glyphIcon(icons::search, ThemeColors::of(this).onPrimary),
                             QStringLiteral("Prüfung starten"), this);
    // The callback moves into the connection and lives as long as the button. An empty one is
    // allowed and makes the click do nothing.
    connect(start_, &QPushButton::clicked, this, [onStart = std::move(onStart)] {
        if (onStart)
            onStart();
    });
    layout->addWidget(start_);

    runningRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(runningRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    progress_ = new QPushButton(runningRow_);
    // This button is only a frame for the spinner and the label, which sit in a layout inside it.
    // Disabled, it keeps the look of a button but cannot be clicked.
    progress_->setEnabled(false);
    auto* inside = new QHBoxLayout(progress_);
    inside->setContentsMargins(16, 0, 16, 0);
    inside->setSpacing(10);
    inside->addStretch(1);
    auto* spinner = new ProgressCircle(16, progress_);
    inside->addWidget(spinner);
    progressLabel_ = new QLabel(progress_);
    progressLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(progressLabel_);
    inside->addStretch(1);
    row->addWidget(progress_, 1);
    stop_ = new QPushButton(runningRow_);
    stop_->setToolTip(QStringLiteral("Abbrechen"));
    stop_->setAccessibleName(QStringLiteral("Abbrechen"));
    stop_->setProperty("variant", QStringLiteral("outlined"));
    stop_->setIcon(glyphIcon(icons::stop, ThemeColors::of(this).error));
    stop_->setStyleSheet(
        QStringLiteral("QPushButton { border-color: %1; padding: 13px 16px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(cssColor(ThemeColors::of(this).error), cssColor(withOpacity(ThemeColors::of(this).error, 0.10))));
    connect(stop_, &QPushButton::clicked, this, [onStop = std::move(onStop)] {
        if (onStop)
            onStop();
    });
    row->addWidget(stop_);
    layout->addWidget(runningRow_);

    // Brings the new card into its resting state. The shield has no pixmap yet, so this call also
    // paints it for the first time.
    setState(false, false, 0, 0);
}

void BreachIntroCard::setState(bool anyFound, bool running, int done, int total) {
    // setState() runs again after each password, so the shield is painted anew only when its
    // colour changes or it has no picture yet.
    if (red_ != anyFound || shield_->pixmap().isNull()) {
        red_ = anyFound;
        paintShield();
    }
    start_->setVisible(!running);
    runningRow_->setVisible(running);
    progressLabel_->setText(progressTextFor(done, total));
    // The progress button is the height of the start button.
    progress_->setMinimumHeight(start_->sizeHint().height());
}

// Asks isHidden() rather than isVisible(), since the latter is also false while the card's window
// is not shown. The text is therefore available during a run even before the page appears.
QString BreachIntroCard::progressText() const { return runningRow_->isHidden() ? QString() : progressLabel_->text(); }

void BreachIntroCard::paintShield() {
    shield_->setPixmap(
        glyphIcon(icons::shield, red_ ? ThemeColors::of(this).error : ThemeColors::of(this).primary).pixmap(64, 64));
}

// The icon is a picture drawn in a fixed colour, so it has to be made again when the palette
// changes. The check of start_ covers an event that arrives while the constructor has not yet
// created the button.
void BreachIntroCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && start_)
        start_->setIcon(glyphIcon(icons::search, ThemeColors::of(this).onPrimary));
}

}  // namespace lockmere
