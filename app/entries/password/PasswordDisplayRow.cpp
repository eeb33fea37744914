/*
 * Shows a password masked or in plain text, with buttons to reveal and copy it. The constructor
 * builds the widgets, then setRevealed and setCopied put them in their first state; later changes
 * go through the same two methods, which keep flag, glyph, tooltip and accessible name in step. A
 * missing and an empty password are treated alike: the row then has no buttons and no meter. A
 * successful copy sets the mark, and a timer clears it.
 */
#include "app/entries/password/PasswordDisplayRow.h"

#include "app/core/async/Detached.h"
#include "app/entries/detail/EntryDetailContent.h"
#include "app/ui/strength/PasswordStrength.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace lockmere {

// The timer is only created here; copyDisplayedPassword starts it. Its callback uses this row,
// which owns the timer.
PasswordDisplayRow::PasswordDisplayRow(std::optional<QString> password, bool showMeter, CopyAction onCopy,
                                       QWidget* parent, Timers& timers)
    : QWidget(parent),
      password_(password.value_or(QString())),
      onCopy_(std::move(onCopy)),
      copiedTimer_(timers.create([this] { setCopied(false); })) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* box = new QFrame(this);
    box->setProperty("card", true);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(4);
    text_ = new ElidedLabel(QString(), box);
    row->addWidget(text_, 1);
    // For an empty password both button pointers stay null, and setRevealed and setCopied rely on
    // returning before they use them.
    if (!password_.isEmpty()) {
        reveal_ = new IconActionButton(
            icons::visibility, QString(), [this] { setRevealed(!revealed_); }, std::nullopt, box);
        row->addWidget(reveal_);
        copy_ = new IconActionButton(
            icons::contentCopy, QString(),
            [this] { runDetached(copyDisplayedPassword(), QStringLiteral("PasswordDisplayRow: copy")); }, std::nullopt,
            box);
        row->addWidget(copy_);
    } else {
        // With no buttons to give the box its height, a minimum keeps it from shrinking to the
        // line of text.
        box->setMinimumHeight(52);
    }
    layout->addWidget(box);
    if (!password_.isEmpty() && showMeter) {
        meter_ = new PasswordStrengthMeter(passwordStrength(password_), true, this);
        layout->addWidget(meter_);
    }
    // These come last because they write to the label and buttons made above.
    setRevealed(false);
    setCopied(false);
}

// Gives the whole text behind the label, even where it is elided on screen: the bullets while
// masked, the password while revealed.
QString PasswordDisplayRow::shownText() const { return text_->fullText(); }

void PasswordDisplayRow::setRevealed(bool revealed) {
    revealed_ = revealed;
    // Must return here, since reveal_ is null without a password.
    if (password_.isEmpty()) {
        text_->setFullText(QStringLiteral("Kein Passwort"));
        text_->setProperty("role", QStringLiteral("muted"));
        text_->setFont(AppFonts::text(15));
        return;
    }
    if (revealed) {
        QFont mono = AppFonts::text(15);
        mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        mono.setStyleHint(QFont::Monospace);
        text_->setFont(mono);
        text_->setFullText(password_);
    } else {
        text_->setFont(AppFonts::text(15));
        text_->setFullText(maskedText(password_, kMaxBullets));
    }
    reveal_->setGlyph(revealed ? icons::visibilityOff : icons::visibility);
    reveal_->setToolTip(revealed ? QStringLiteral("Verbergen") : QStringLiteral("Anzeigen"));
    reveal_->setAccessibleName(revealed ? QStringLiteral("Passwort verbergen") : QStringLiteral("Passwort anzeigen"));
}

void PasswordDisplayRow::setCopied(bool copied) {
    copied_ = copied;
    // The flag is set even when there is no button to update.
    if (!copy_)
        return;
    copy_->setGlyph(copied ? icons::check : icons::contentCopy);
    copy_->setColor(copied ? std::optional<QColor>(ThemeColors::of(this).primary) : std::nullopt);
    copy_->setToolTip(copied ? QStringLiteral("Kopiert") : QStringLiteral("Kopieren"));
    copy_->setAccessibleName(copied ? QStringLiteral("Kopiert") : QStringLiteral("Passwort kopieren"));
    // Disabling the button stops clicks while the mark shows; copyDisplayedPassword also tests
    // copied_, for calls that do not come from the button.
    copy_->setEnabled(!copied);
}

QCoro::Task<void> PasswordDisplayRow::copyDisplayedPassword() {
    // While the mark is up a further call does nothing, so it neither copies again nor lengthens
    // the mark.
    if (!onCopy_ || copied_)
        co_return;
    // The row can be deleted while the copy is awaited, for instance when its screen closes. The
    // QPointer turns null then and is tested before a member is touched.
    QPointer<PasswordDisplayRow> self(this);
    const bool copied = co_await onCopy_();
    // The mark tells the user the password is on the clipboard, so a failed copy shows none.
    if (!self || !copied)
        co_return;
    self->setCopied(true);
    self->copiedTimer_->start(std::chrono::milliseconds(kCopiedMs));
}

}  // namespace lockmere
