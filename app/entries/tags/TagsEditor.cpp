/*
 * Draws everything from four pieces of state: tags_, source_, the input's text and
 * showSuggestions_. A change assigns the state first and then reruns the rebuild functions that
 * depend on it. Additions and removals by the user go through addTag and removeTag, which hand the
 * new list to the owner before redrawing. setTags redraws without calling the owner, so an owner
 * that passes the list straight back causes no loop. Which tags may be added or suggested is
 * decided by the functions in TagList.
 */
#include "app/entries/tags/TagsEditor.h"

#include "app/entries/tags/TagList.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/Chip.h"
#include "app/ui/widgets/FlowLayout.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

TagsEditor::TagsEditor(QStringList tags, QStringList suggestionSource, ChangeCallback onChange, QWidget* parent)
    : QWidget(parent), tags_(std::move(tags)), source_(std::move(suggestionSource)), onChange_(std::move(onChange)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Tags"), this);
    title->setFont(AppFonts::text(15, QFont::DemiBold));
    layout->addWidget(title);

    chipArea_ = new QWidget(this);
    auto* flow = new FlowLayout(chipArea_, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chipArea_);

    input_ = new QLineEdit(this);
    input_->setPlaceholderText(QStringLiteral("Tag eingeben..."));
    input_->addAction(glyphIcon(icons::label), QLineEdit::LeadingPosition);
    add_ = input_->addAction(glyphIcon(icons::addCircleOutline, ThemeColors::of(this).primary),
                             QLineEdit::TrailingPosition);
    add_->setToolTip(QStringLiteral("Tag hinzufügen"));
    add_->setVisible(false);
    connect(add_, &QAction::triggered, this, [this] {
        addTag(input_->text());
        input_->setFocus();
    });
    // Enter takes the same path as the plus button, and focus returns to the input so that several
    // tags can be typed in a row.
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        addTag(input_->text());
        input_->setFocus();
    });
    // Typing is what turns the suggestions on: showSuggestions_ starts as false, so an editor that
    // was just opened keeps the box hidden even when the vault has tags to offer. Programmatic
    // changes such as clear() also arrive here.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        add_->setVisible(!text.isEmpty());
        showSuggestions_ = true;
        rebuildSuggestions();
        updateHint();
    });
    layout->addWidget(input_);

    suggestionBox_ = new QFrame(this);
    suggestionBox_->setProperty("card", true);
    auto* boxLayout = new QVBoxLayout(suggestionBox_);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(suggestionBox_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(180);
    // Created without a parent because setWidget below hands it over to the scroll area.
    auto* listWidget = new QWidget;
    suggestionList_ = new QVBoxLayout(listWidget);
    suggestionList_->setContentsMargins(4, 4, 4, 4);
    suggestionList_->setSpacing(0);
    scroll->setWidget(listWidget);
    boxLayout->addWidget(scroll);
    layout->addWidget(suggestionBox_);

    hint_ = new QLabel(QStringLiteral("Tags helfen Einträge schneller zu finden."), this);
    hint_->setProperty("role", QStringLiteral("muted"));
    hint_->setFont(AppFonts::text(12));
    layout->addWidget(hint_);

    // These calls come last because they use the chip area, the input, the suggestion list and the
    // hint, which must all exist by then.
    rebuildChips();
    rebuildSuggestions();
    updateHint();
}

// The child widgets are destroyed by the QWidget base, after this class's own members are gone.
// Cutting the input's connections first keeps a late signal from running a lambda on those
// members.
TagsEditor::~TagsEditor() { input_->disconnect(this); }

void TagsEditor::setTags(QStringList tags) {
    // An owner that returns the list it just got from onChange_ stops here, since tags_ already
    // holds it; no chips are rebuilt for nothing.
    if (tags == tags_)
        return;
    tags_ = std::move(tags);
    rebuildChips();
    rebuildSuggestions();
    updateHint();
}

void TagsEditor::setSuggestionSource(QStringList source) {
    source_ = std::move(source);
    rebuildSuggestions();
}

QStringList TagsEditor::tagSuggestions() const { return lockmere::tagSuggestions(input_->text(), source_, tags_); }

// A refused text changes nothing: it stays in the input and the owner is not called.
void TagsEditor::addTag(const QString& text) {
    const std::optional<QStringList> added = tagsWithAdded(tags_, text);
    if (!added)
        return;
    // tags_ is assigned before the callback so that a setTags call from inside it compares against
    // the new list.
    tags_ = *added;
    if (onChange_)
        onChange_(tags_);
    // Clearing a non-empty input emits textChanged, which sets showSuggestions_ to true again. An
    // input that is already empty emits nothing, so the rebuilds below are still needed.
    input_->clear();
    rebuildChips();
    rebuildSuggestions();
    updateHint();
}

void TagsEditor::removeTag(const QString& tag) {
    tags_ = tagsWithout(tags_, tag);
    if (onChange_)
        onChange_(tags_);
    rebuildChips();
    rebuildSuggestions();
    updateHint();
}

// isHidden reports the box's own flag, so the answer holds even while the editor or its window is
// not on screen; isVisible would be false then.
bool TagsEditor::suggestionsShown() const { return !suggestionBox_->isHidden(); }

QStringList TagsEditor::shownSuggestions() const { return suggestionsShown() ? tagSuggestions() : QStringList(); }

void TagsEditor::rebuildChips() {
    // The call may come from a chip's own deleteRequested signal, so the chips are deleted later
    // by the event loop and not while one of them is still emitting.
    for (Chip* chip : chips_)
        chip->deleteLater();
    chips_.clear();
    // The cast relies on the constructor having installed a FlowLayout on chipArea_.
    auto* flow = static_cast<FlowLayout*>(chipArea_->layout());
    for (const QString& tag : tags_) {
        auto* chip = new Chip(tag, 0, chipArea_);
        chip->setSelected(true);
        chip->setDeletable(true);
        chip->setFocusPolicy(Qt::NoFocus);
        connect(chip, &Chip::deleteRequested, this, [this, tag] { removeTag(tag); });
        chips_.append(chip);
        flow->addWidget(chip);
    }
    chipArea_->setVisible(!tags_.isEmpty());
}

void TagsEditor::rebuildSuggestions() {
    // takeAt passes ownership of the layout item but not of its widget, so both are released: the
    // item at once, the button later because its click may be what led here.
    while (QLayoutItem* item = suggestionList_->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QStringList suggestions = tagSuggestions();
    for (const QString& tag : suggestions) {
        auto* option = new QPushButton(glyphIcon(icons::label), tag);
        option->setProperty("variant", QStringLiteral("text"));
        option->setProperty("suggestion", true);
        option->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 12px; color: palette(text);"));
        option->setCursor(Qt::PointingHandCursor);
        option->setFocusPolicy(Qt::NoFocus);
        connect(option, &QPushButton::clicked, this, [this, tag] {
            // The order matters: addTag clears the input, and the resulting textChanged would
            // switch the suggestions back on. Setting the flag afterwards and rebuilding once more
            // closes the box until the next keystroke.
            addTag(tag);
            showSuggestions_ = false;
            rebuildSuggestions();
            input_->setFocus();
        });
        suggestionList_->addWidget(option);
    }
    suggestionBox_->setVisible(showSuggestions_ && !suggestions.isEmpty());
}

void TagsEditor::updateHint() { hint_->setVisible(tags_.isEmpty() && input_->text().isEmpty()); }

}  // namespace lockmere
