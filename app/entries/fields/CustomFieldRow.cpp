/*
 * Shows one custom field and reports each edit to its owner through callbacks. Label, value, hide
 * and date edits update the row's own copy first and then go out through emitChange; removal and a
 * type change are only reported, and the row changes when the owner answers with setField. The
 * value input is either a line or a note, never both, and buildValueInput swaps it when the type
 * changes. applyPresentation brings chip, hide button and masking in line with the current field.
 * Inputs are disconnected before they are emptied, so clearing them is not taken for an edit.
 */
#include "app/entries/fields/CustomFieldRow.h"

#include "app/core/async/Detached.h"
#include "app/entries/edit/CustomFieldDatePicker.h"
#include "app/entries/fields/FieldTypeChoosers.h"
#include "app/entries/fields/FieldTypeInfo.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// These hints steer an input method such as an on-screen keyboard; they do not filter what a
// hardware keyboard types.
Qt::InputMethodHints hintsFor(FieldTypeInfo::Keyboard keyboard) {
    switch (keyboard) {
        case FieldTypeInfo::Keyboard::url:
            return Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
        case FieldTypeInfo::Keyboard::email:
            return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
        case FieldTypeInfo::Keyboard::phone:
            return Qt::ImhDialableCharactersOnly;
        case FieldTypeInfo::Keyboard::number:
            return Qt::ImhDigitsOnly;
        default:
            return Qt::ImhNone;
    }
}

// A note input shows 2 to 4 lines and grows with its text in between.
void fitNoteHeight(QPlainTextEdit* note) {
    const int lineHeight = note->fontMetrics().lineSpacing();
    int lines = 0;
    // Wrapped lines count too. A block that has not been laid out yet may report no lines, so each
    // counts as at least one.
    for (QTextBlock block = note->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // One line still gives a height of 2, three give 3, and nine give 4, with the rest reached by
    // scrolling.
    const int shown = qBound(2, lines, 4);
    const QMargins margins = note->contentsMargins();
    note->setFixedHeight(shown * lineHeight + margins.top() + margins.bottom() +
                         2 * static_cast<int>(note->document()->documentMargin()) + 2);
}

}  // namespace

CustomFieldRow::CustomFieldRow(const CustomField& field, int index, Callbacks callbacks, QWidget* parent)
    : QFrame(parent), field_(field), index_(index), callbacks_(std::move(callbacks)) {
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 8, 12);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    chip_ = new FieldTypeChip(field.type, this);
    chip_->setObjectName(QStringLiteral("fieldTypeChip"));
    connect(chip_, &QAbstractButton::clicked, this,
            [this] { runDetached(chooseFieldType(), QStringLiteral("CustomFieldRow: type")); });
    top->addWidget(chip_);
    label_ = new QLineEdit(field.label, this);
    label_->setObjectName(QStringLiteral("fieldLabelInput"));
    label_->setPlaceholderText(QStringLiteral("Bezeichnung"));
    // textEdited fires for typing but not for setText, so setField can write the label without
    // reporting a change back to the owner.
    connect(label_, &QLineEdit::textEdited, this, [this](const QString& text) {
        CustomField changed = field_;
        changed.label = text;
        emitChange(changed);
    });
    top->addWidget(label_, 1);
    hide_ = new IconActionButton(icons::visibility, QString(), [this] {
        CustomField changed = field_;
        changed.hidden = !changed.hidden;
        emitChange(changed);
    });
    hide_->setObjectName(QStringLiteral("fieldHideButton"));
    top->addWidget(hide_);
    remove_ = new IconActionButton(icons::deleteOutline, QStringLiteral("Entfernen"), [this] {
        if (callbacks_.onRemove)
            callbacks_.onRemove();
    });
    remove_->setObjectName(QStringLiteral("fieldRemoveButton"));
    remove_->setColor(ThemeColors::of(this).error);
    top->addWidget(remove_);
    handle_ = new QLabel(QString(QChar(icons::dragHandle)), this);
    handle_->setFont(AppFonts::icon(22));
    handle_->setProperty("role", QStringLiteral("muted"));
    handle_->setCursor(Qt::OpenHandCursor);
    handle_->setFixedWidth(28);
    handle_->setAlignment(Qt::AlignCenter);
    top->addWidget(handle_);
    layout->addLayout(top);

    valueRow_ = new QHBoxLayout;
    valueRow_->setSpacing(6);
    layout->addLayout(valueRow_);
    // Needs valueRow_ to exist, and has to come before applyPresentation, which sets the echo mode
    // on the input built here.
    buildValueInput();
    applyPresentation();
}

CustomFieldRow::~CustomFieldRow() { releaseInputs(); }

void CustomFieldRow::releaseInputs() {
    label_->disconnect(this);
    label_->clear();
    if (valueLine_) {
        valueLine_->disconnect(this);
        valueLine_->clear();
    }
    if (valueNote_) {
        // Clearing a note fires textChanged, whose handler would report an empty value as the
        // user's edit. Disconnecting first keeps the owner's field intact.
        valueNote_->disconnect(this);
        valueNote_->clear();
    }
}

void CustomFieldRow::emitChange(const CustomField& changed) {
    // The copy is updated before the owner hears of the change. When the owner hands the same
    // field back through setField, nothing differs, so the inputs and the cursor in them are left
    // alone.
    field_ = changed;
    applyPresentation();
    if (callbacks_.onChange)
        callbacks_.onChange(changed);
}

QString CustomFieldRow::valueText() const {
    if (valueNote_)
        return valueNote_->toPlainText();
    return valueLine_ ? valueLine_->text() : QString();
}

QWidget* CustomFieldRow::dragHandle() const { return handle_; }

bool CustomFieldRow::isValueMasked() const { return valueLine_ && valueLine_->echoMode() == QLineEdit::Password; }

void CustomFieldRow::buildValueInput() {
    // On a rebuild the text comes from the input being replaced, so a type change carries over
    // what is shown. Only the first build reads the field's value.
    const QString text = valueLine_ || valueNote_ ? valueText() : field_.value;
    if (valueLine_) {
        valueLine_->disconnect(this);
        valueLine_->clear();
        // deleteLater keeps the old input alive until control returns to the event loop, in case
        // it is still handling an event. The pointer is reset at once, because the rest of the
        // class tells line from note by which pointer is set.
        valueLine_->deleteLater();
        valueLine_ = nullptr;
    }
    if (valueNote_) {
        valueNote_->disconnect(this);
        valueNote_->clear();
        valueNote_->deleteLater();
        valueNote_ = nullptr;
    }
    if (date_) {
        date_->deleteLater();
        date_ = nullptr;
    }

    const FieldTypeInfo& info = fieldTypeInfo(field_.type);
    if (info.keyboard == FieldTypeInfo::Keyboard::multiline) {
        valueNote_ = new QPlainTextEdit(this);
        valueNote_->setPlaceholderText(info.valueHint);
        valueNote_->setTabChangesFocus(true);
        valueNote_->setPlainText(text);
        fitNoteHeight(valueNote_);
        // Connected after the first setPlainText, so filling the note is not reported.
        // QPlainTextEdit has no signal for typing alone, hence the comparison with the stored
        // value, which drops notifications that changed no text.
        connect(valueNote_, &QPlainTextEdit::textChanged, this, [this] {
            fitNoteHeight(valueNote_);
            const QString value = valueNote_->toPlainText();
            if (value == field_.value)
                return;
            CustomField changed = field_;
            changed.value = value;
            emitChange(changed);
        });
        valueRow_->addWidget(valueNote_, 1);
        return;
    }

    valueLine_ = new QLineEdit(text, this);
    if (field_.hidden)
        SecretSelection::protect(valueLine_);
    valueLine_->setPlaceholderText(info.valueHint);
    valueLine_->setInputMethodHints(hintsFor(info.keyboard));
    valueLine_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    if (info.inputIcon)
        valueLine_->addAction(glyphIcon(info.inputIcon), QLineEdit::LeadingPosition);
    if (field_.type == FieldType::pin) {
        QFont spaced = valueLine_->font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        valueLine_->setFont(spaced);
    }
    connect(valueLine_, &QLineEdit::textEdited, this, [this](const QString& value) {
        CustomField changed = field_;
        changed.value = value;
        emitChange(changed);
    });
    valueRow_->addWidget(valueLine_, 1);
    // A date stays an ordinary editable line; the button is an extra way to fill it.
    if (field_.type == FieldType::date) {
        date_ = new IconActionButton(icons::calendar, QStringLiteral("Datum wählen"),
                                     [this] { runDetached(pickDate(), QStringLiteral("CustomFieldRow: date")); });
        valueRow_->addWidget(date_);
    }
}

void CustomFieldRow::applyPresentation() {
    const FieldTypeInfo& info = fieldTypeInfo(field_.type);
    chip_->setType(field_.type);
    hide_->setGlyph(field_.hidden ? icons::visibilityOff : icons::visibility);
    hide_->setColor(field_.hidden ? std::optional<QColor>(ThemeColors::of(this).primary) : std::nullopt);
    const QString tip = field_.hidden ? QStringLiteral("Sichtbar machen") : QStringLiteral("Verbergen");
    hide_->setToolTip(tip);
    hide_->setAccessibleName(tip);
    // Masking needs both a hidden field and a type that masks. A note has no echo mode, so hiding
    // one changes only the button.
    if (valueLine_)
        valueLine_->setEchoMode(info.masksWhenHidden && field_.hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void CustomFieldRow::setField(const CustomField& field, int index) {
    // The old field is kept for the comparisons below, and field_ is replaced before
    // buildValueInput, which reads the new type from it.
    const CustomField old = field_;
    index_ = index;
    field_ = field;
    // Writing a text that is already shown would move the cursor to the end while the user types,
    // so the shown text is compared as well.
    if (field.label != old.label && field.label != label_->text())
        label_->setText(field.label);
    // Another type may need another input (multi-line, date button, keyboard, masking).
    if (field.type != old.type)
        buildValueInput();
    // This follows the rebuild because the new input starts with the old text. If a row showing
    // "1234" is given a field of another type with the value "5678", it is rebuilt with "1234" and
    // corrected here.
    if (field.value != old.value && field.value != valueText()) {
        if (valueNote_) {
            // With signals blocked the textChanged handler does not run, so the height has to be
            // fitted by hand.
            const QSignalBlocker blocker(valueNote_);
            valueNote_->setPlainText(field.value);
            fitNoteHeight(valueNote_);
        } else if (valueLine_) {
            valueLine_->setText(field.value);
        }
    }
    applyPresentation();
}

QCoro::Task<void> CustomFieldRow::chooseFieldType() {
    // The row can be deleted while the chooser is open, so after the wait it is reached only
    // through this guarded pointer.
    QPointer<CustomFieldRow> self(this);
    // The qualifier selects the free function; without it the name would mean this method.
    const std::optional<FieldType> chosen = co_await lockmere::chooseFieldType(this, field_.type);
    if (!self || !chosen)
        co_return;
    // The row keeps its present type until the owner passes the changed field to setField.
    if (self->callbacks_.onTypeChange)
        self->callbacks_.onTypeChange(*chosen);
}

QCoro::Task<void> CustomFieldRow::pickDate() {
    QPointer<CustomFieldRow> self(this);
    const std::optional<QDate> picked = co_await pickCustomFieldDate(this);
    // The line input is checked too: the row may have become a note while the picker was open.
    if (!self || !picked || !self->valueLine_)
        co_return;
    const QString text = customFieldDateText(*picked);
    // setText does not fire textEdited, so the change is sent explicitly below.
    self->valueLine_->setText(text);
    CustomField changed = self->field_;
    changed.value = text;
    self->emitChange(changed);
}

}  // namespace lockmere
