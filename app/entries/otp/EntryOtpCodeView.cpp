/*
 * Shows an entry's one-time code as a card with a countdown ring, the code and a copy button. It
 * neither computes codes nor touches the clipboard: the owner supplies each code through setCode,
 * does the copying in onCopy and switches the button's confirmation on and off with setCopied. The
 * ring runs on the timers passed in.
 */
#include "app/entries/otp/EntryOtpCodeView.h"

#include "app/entries/otp/OtpCountdownRing.h"
#include "app/entries/otp/Totp.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

namespace {
constexpr int kRingSize = 48;
}

EntryOtpCodeView::EntryOtpCodeView(qint64 period, std::function<void()> onCopy, QWidget* parent, Timers& timers)
    : QFrame(parent), onCopy_(std::move(onCopy)) {
    setProperty("card", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(16);

    ring_ = new OtpCountdownRing(period, kRingSize, this, timers);
    row->addWidget(ring_);

    codeColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(codeColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    codeLabel_ = new QLabel(codeColumn_);
    QFont codeFont = AppFonts::text(28, QFont::Bold, 2);
    // The text font comes first and "monospace" is the fallback family.
    codeFont.setFamilies({AppFonts::textFamily(), QStringLiteral("monospace")});
    codeFont.setStyleHint(QFont::Monospace);
    codeLabel_->setFont(codeFont);
    codeLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).primary)));
    column->addWidget(codeLabel_);
    auto* caption = new QLabel(QStringLiteral("Einmalpasswort"), codeColumn_);
    caption->setProperty("role", QStringLiteral("secondary"));
    column->addWidget(caption);
    row->addWidget(codeColumn_, 1);

    copy_ = new IconActionButton(
        icons::contentCopy, QStringLiteral("OTP kopieren"),
        [this] {
            if (onCopy_)
                onCopy_();
        },
        ThemeColors::of(this).primary, this);
    row->addWidget(copy_);
    // Both calls set the starting state: the button gets its accessible name, and the label shows
    // the placeholder until the first code arrives.
    setCopied(false);
    setCode(QString());
}

// Splits the code in the middle for reading: "123456" becomes "123 456". With an odd length the
// second part is the longer one, so "1234567" becomes "123 4567".
QString EntryOtpCodeView::displayText(const QString& code) {
    if (code.isEmpty())
        return kOtpCodePlaceholder.toString();
    const qsizetype half = code.size() / 2;
    return code.left(half) + QLatin1Char(' ') + code.mid(half);
}

// code_ keeps the code without the space, which exists only in the label; the accessible name also
// uses the unspaced form.
void EntryOtpCodeView::setCode(const QString& code) {
    code_ = code;
    codeLabel_->setText(displayText(code));
    codeColumn_->setAccessibleName(QStringLiteral("Einmalpasswort: ") + code);
}

QString EntryOtpCodeView::shownText() const { return codeLabel_->text(); }

// The button stays disabled while "Kopiert" is shown, and nothing here ends that state, so the
// owner must call setCopied(false) before the code can be copied again.
void EntryOtpCodeView::setCopied(bool copied) {
    copy_->setGlyph(copied ? icons::check : icons::contentCopy);
    copy_->setToolTip(copied ? QStringLiteral("Kopiert") : QStringLiteral("OTP kopieren"));
    copy_->setAccessibleName(copied ? QStringLiteral("Kopiert") : QStringLiteral("OTP-Code kopieren"));
    copy_->setEnabled(!copied);
}

void EntryOtpCodeView::setPeriod(qint64 period) { ring_->setPeriod(period); }

}  // namespace lockmere
