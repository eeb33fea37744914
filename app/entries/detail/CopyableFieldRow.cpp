/*
 * Shows a captioned value in a framed box with a button to copy it. The copying itself is left to
 * the callback; the row only displays the outcome, which the owner reports through setCopied.
 * Nothing here returns to the normal state by itself.
 */
#include "app/entries/detail/CopyableFieldRow.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

CopyableFieldRow::CopyableFieldRow(const QString& label, const QString& value, char16_t icon,
                                   std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent), label_(label) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = new QLabel(label, this);
    caption->setProperty("role", QStringLiteral("secondary"));
    caption->setFont(AppFonts::text(13, QFont::Medium));
    layout->addWidget(caption);

    auto* box = new QFrame(this);
    box->setProperty("card", true);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(12);
    auto* glyph = new QLabel(QString(QChar(icon)), box);
    glyph->setFont(AppFonts::icon(20));
    glyph->setProperty("role", QStringLiteral("secondary"));
    row->addWidget(glyph);
    value_ = new ElidedLabel(value, box);
    value_->setFont(AppFonts::text(15));
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value_, 1);
    // Created without a tooltip; setCopied supplies the text at the end of the constructor and
    // therefore needs this button to exist.
    copy_ = new IconActionButton(icons::contentCopy, QString(), std::move(onCopy), std::nullopt, box);
    row->addWidget(copy_);
    layout->addWidget(box);
    setCopied(false);
}

// Returns the whole value, even when the label shows it shortened for lack of width.
QString CopyableFieldRow::value() const { return value_->fullText(); }

void CopyableFieldRow::setCopied(bool copied) {
    copied_ = copied;
    const QString text = copied ? QStringLiteral("Kopiert") : label_ + QStringLiteral(" kopieren");
    copy_->setGlyph(copied ? icons::check : icons::contentCopy);
    // An empty optional clears the accent and gives the button its default colour back.
    copy_->setColor(copied ? std::optional<QColor>(ThemeColors::of(this).primary) : std::nullopt);
    copy_->setToolTip(text);
    copy_->setAccessibleName(text);
    // While the check mark shows, the button takes no clicks; setCopied(false) is needed before
    // the value can be copied again.
    copy_->setEnabled(!copied);
}

}  // namespace lockmere
