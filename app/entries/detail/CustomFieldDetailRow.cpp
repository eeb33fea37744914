/*
 * Builds one card-like row for a custom field and wires its buttons to the callbacks the caller
 * passes in. The constructor does nearly all the work: it looks up the type's icon, badge and link
 * flag, picks the text and style to show, and fills either a wrapping label or an eliding one. The
 * accessors read back from those widgets, so the row keeps no copy of the field and is replaced,
 * not updated, when the entry changes.
 */
#include "app/entries/detail/CustomFieldDetailRow.h"

#include "app/entries/detail/EntryDetailContent.h"
#include "app/entries/fields/FieldTypeInfo.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// The row asks for this only once customFieldHasOpenButton has said yes, so the default serves the
// link types that have no glyph of their own, url among them.
char16_t openGlyph(FieldType type) {
    switch (type) {
        case FieldType::email:
            return icons::send;
        case FieldType::phone:
            return icons::phone;
        default:
            return icons::openInNew;
    }
}

}  // namespace

CustomFieldDetailRow::CustomFieldDetailRow(const CustomField& field, std::function<void()> onCopy,
                                           std::function<void()> onOpen, QWidget* parent)
    : QFrame(parent) {
    const FieldTypeInfo& info = fieldTypeInfo(field.type);
    setProperty("card", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 6, 8);
    row->setSpacing(12);

    auto* glyph = new QLabel(QString(QChar(info.icon)), this);
    glyph->setFont(AppFonts::icon(20));
    glyph->setProperty("role", QStringLiteral("secondary"));
    row->addWidget(glyph, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* label = new ElidedLabel(field.label, this);
    label->setProperty("role", QStringLiteral("secondary"));
    label->setFont(AppFonts::text(12, QFont::Medium));
    heading->addWidget(label, 1);
    badge_ = new QLabel(info.label, this);
    badge_->setProperty("role", QStringLiteral("muted"));
    badge_->setFont(AppFonts::text(10));
    heading->addWidget(badge_);
    column->addLayout(heading);

    // The widgets receive the masked text, not the value: 5 characters give 5 bullets, 64 give 20,
    // so lengths from 20 up look the same.
    const QString text = field.hidden ? maskedText(field.value, kHiddenFieldMaxBullets) : field.value;
    QFont valueFont = AppFonts::text(15);
    QString style;
    // A hidden link keeps the plain text colour, matching the absence of an open button.
    if (!field.hidden && info.isLink) {
        style = QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).primary));
        valueFont.setUnderline(field.type == FieldType::url);
    }
    // Exactly one of value_ and elided_ is set from here on, and shownValue() depends on that. A
    // hidden note takes the eliding branch, since its bullets need no wrapping.
    if (field.type == FieldType::note && !field.hidden) {
        value_ = new QLabel(text, this);
        // Without this QLabel guesses the format and could render markup typed into a note.
        value_->setTextFormat(Qt::PlainText);
        value_->setWordWrap(true);
        value_->setFont(valueFont);
        value_->setStyleSheet(style);
        value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(value_);
    } else {
        elided_ = new ElidedLabel(text, this);
        elided_->setFont(valueFont);
        elided_->setStyleSheet(style);
        column->addWidget(elided_);
    }
    row->addLayout(column, 1);

    // Without a button onOpen is dropped and open_ stays null, so callers of openButton() must
    // check it.
    if (customFieldHasOpenButton(field)) {
        open_ = new IconActionButton(openGlyph(field.type), QStringLiteral("Öffnen"), std::move(onOpen),
                                     ThemeColors::of(this).primary, this);
        row->addWidget(open_);
    }
    copy_ = new IconActionButton(icons::contentCopy, field.label + QStringLiteral(" kopieren"), std::move(onCopy),
                                 std::nullopt, this);
    row->addWidget(copy_);
}

// Returns the full text even when the label shows it shortened; for a hidden field that is the
// bullets.
QString CustomFieldDetailRow::shownValue() const { return value_ ? value_->text() : elided_->fullText(); }

QString CustomFieldDetailRow::badgeText() const { return badge_->text(); }

}  // namespace lockmere
