/*
 * Turns typing and taps in the vault list's search field, category chips and tag filter into
 * signals, and draws the state its owner hands back. A tap emits the wanted category or tag
 * selection without touching inputs_; the chips change once setInputs delivers the new state and
 * rebuilds the affected rows. Typed text goes through the debounce timer instead. The rebuild
 * methods read inputs_, so it must be assigned before they run. Whether the tag panel is open
 * stays inside the bar and only affects visibility.
 */
#include "app/entries/list/VaultSearchBar.h"

#include "app/entries/list/HorizontalWheel.h"
#include "app/entries/list/VaultListFilter.h"
#include "app/entries/widgets/CategoryChip.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/FlowLayout.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Removes and deletes every item of a layout (the chip rows are rebuilt from the inputs).
void clearLayout(QLayout* layout) {
    // A layout item does not own its widget, so both are deleted here. The widget goes through
    // deleteLater because the rebuild may have been started by that chip's own click signal, which
    // is still running.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

}  // namespace

VaultSearchBar::VaultSearchBar(QWidget* parent, Timers& timers) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 4);
    column->setSpacing(8);

    column->addWidget(buildSearchField());

    // The callback reads the field when the wait ends, so several quick keystrokes give one report
    // with the latest text.
    debounce_ = timers.create([this] { emit queryChanged(field_->text()); });

    // The selected tags, while the panel is closed.
    selectedRow_ = new QWidget(this);
    selectedRow_->setObjectName(QStringLiteral("selectedTagsRow"));
    new FlowLayout(selectedRow_, 6, 6);
    selectedRow_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(selectedRow_);

    // The category chips, scrolling sideways.
    column->addWidget(buildCategoryRow());

    column->addWidget(buildTagPanel());

    // These run last because updateVisibility touches widgets from all the builders. With inputs_
    // still empty, only the search field stays visible.
    rebuildCategoryRow();
    rebuildSelectedRow();
    rebuildPanel();
    updateVisibility();
}

// The search field with its end buttons: tag button, then clear button.
QLineEdit* VaultSearchBar::buildSearchField() {
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("vaultSearchField"));
    field_->setPlaceholderText(QStringLiteral("Tresor durchsuchen..."));
    field_->addAction(glyphIcon(icons::search, ThemeColors::of(this).secondaryText), QLineEdit::LeadingPosition);
    // Trailing actions fill from the end inward: the clear button ends the field, the tag
    // button stands before it.
    clearAction_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
    clearAction_->setObjectName(QStringLiteral("clearSearchAction"));
    clearAction_->setToolTip(QStringLiteral("Suche loeschen"));
    tagAction_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
    tagAction_->setObjectName(QStringLiteral("tagFilterAction"));
    tagAction_->setToolTip(QStringLiteral("Tags filtern"));
    clearAction_->setVisible(false);
    connect(tagAction_, &QAction::triggered, this, &VaultSearchBar::toggleTagPanel);
    connect(clearAction_, &QAction::triggered, this, &VaultSearchBar::clearSearchField);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clearAction_->setVisible(!text.isEmpty());
        debounceSearchText(text);
    });
    return field_;
}

QScrollArea* VaultSearchBar::buildCategoryRow() {
    categoryScroll_ = new QScrollArea(this);
    categoryScroll_->setObjectName(QStringLiteral("categoryRow"));
    categoryScroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width but is not squeezed below its minimum, so a long
    // row overflows; with both scroll bars off, the wheel handler moves it.
    categoryScroll_->setWidgetResizable(true);
    categoryScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryScroll_->setFixedHeight(36);
    categoryScroll_->viewport()->setAutoFillBackground(false);
    scrollSidewaysByWheel(categoryScroll_);
    return categoryScroll_;
}

QFrame* VaultSearchBar::buildTagPanel() {
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("tagPanel"));
    auto* panelColumn = new QVBoxLayout(panel_);
    panelColumn->setContentsMargins(12, 8, 12, 12);
    panelColumn->setSpacing(8);
    auto* heading = new QHBoxLayout;
    panelTitle_ = new QLabel(QStringLiteral("Nach Tags filtern"), panel_);
    panelTitle_->setFont(AppFonts::text(14, QFont::DemiBold));
    heading->addWidget(panelTitle_);
    heading->addStretch();
    resetButton_ = new QPushButton(QString::fromUtf8("Zurücksetzen"), panel_);
    resetButton_->setObjectName(QStringLiteral("resetTagsButton"));
    resetButton_->setProperty("variant", QStringLiteral("text"));
    resetButton_->setCursor(Qt::PointingHandCursor);
    connect(resetButton_, &QPushButton::clicked, this, [this] { emit tagsChanged({}); });
    heading->addWidget(resetButton_);
    panelColumn->addLayout(heading);
    panelChips_ = new QWidget(panel_);
    new FlowLayout(panelChips_, 6, 6);
    panelChips_->layout()->setContentsMargins(0, 0, 0, 0);
    panelColumn->addWidget(panelChips_);
    return panel_;
}

// Compares old and new inputs so that only rows whose data changed are rebuilt. Selecting a tag,
// for example, changes selectedTags alone: the selected row and the panel, which marks selected
// tags, are rebuilt, while the category chips stay.
void VaultSearchBar::setInputs(const Inputs& inputs) {
    if (inputs == inputs_)
        return;
    const Inputs previous = inputs_;
    inputs_ = inputs;
    if (previous.categories != inputs_.categories || previous.chosenCategory != inputs_.chosenCategory)
        rebuildCategoryRow();
    if (previous.selectedTags != inputs_.selectedTags)
        rebuildSelectedRow();
    if (previous.tags != inputs_.tags || previous.selectedTags != inputs_.selectedTags)
        rebuildPanel();
    updateVisibility();
}

VaultSearchBar::~VaultSearchBar() = default;

// The argument is unused, since the timer's callback reads the field. Keystrokes at 0, 100 and 200
// ms lead to a single report at about 500 ms.
void VaultSearchBar::debounceSearchText(const QString&) { debounce_->start(std::chrono::milliseconds(kDebounceMs)); }

bool VaultSearchBar::isDebouncePending() const { return debounce_->isActive(); }

void VaultSearchBar::clearSearchField() {
    // Clearing the field would start a new wait; the report of "" goes out at once instead.
    const QSignalBlocker block(field_);
    field_->clear();
    // The blocked textChanged handler would normally hide the button, so it is hidden by hand.
    clearAction_->setVisible(false);
    // A wait left running would report the empty text a second time.
    debounce_->stop();
    emit queryChanged(QString());
}

// Works on a copy of the selection, so inputs_ stays as the owner last set it. With "a" and "b"
// selected, toggling "a" reports "b" alone, while toggling "c" reports "a", "b", "c", as new tags
// go to the end.
void VaultSearchBar::toggleTagFilter(const QString& tag) {
    QStringList tags = inputs_.selectedTags;
    if (tags.contains(tag))
        tags.removeAll(tag);
    else
        tags.append(tag);
    emit tagsChanged(tags);
}

void VaultSearchBar::toggleTagPanel() {
    panelOpen_ = !panelOpen_;
    updateVisibility();
}

void VaultSearchBar::rebuildSelectedRow() {
    clearLayout(selectedRow_->layout());
    if (inputs_.selectedTags.isEmpty())
        return;
    // The tag is captured by value because the next setInputs replaces this list while the old
    // chips may still exist.
    for (const auto& tag : inputs_.selectedTags) {
        auto* chip = new Chip(tag, icons::label, selectedRow_);
        chip->setSelected(true);
        chip->setAccent(ThemeColors::of(this).primary);
        chip->setDeletable(true);
        connect(chip, &Chip::deleteRequested, this, [this, tag] { toggleTagFilter(tag); });
        connect(chip, &Chip::clicked, this, [this, tag] { toggleTagFilter(tag); });
        selectedRow_->layout()->addWidget(chip);
    }
    auto* removeAll = new Chip(QStringLiteral("Alle Tags entfernen"), icons::clear, selectedRow_);
    removeAll->setSelected(true);
    removeAll->setAccent(ThemeColors::of(this).error);
    connect(removeAll, &Chip::clicked, this, [this] { emit tagsChanged({}); });
    selectedRow_->layout()->addWidget(removeAll);
}

// QScrollArea::setWidget deletes the widget it replaces at once, so the old content is taken out
// first and the row is built anew on a fresh widget.
void VaultSearchBar::rebuildCategoryRow() {
    // The old chips may be in the middle of reporting a tap: they go after it.
    if (QWidget* old = categoryScroll_->takeWidget())
        old->deleteLater();
    categoryContent_ = new QWidget;
    categoryContent_->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(categoryContent_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto chosen = inputs_.chosenCategory;
    // Makes a separate callback for each chip, holding its own copy of the value; an empty
    // optional stands for "Alle".
    auto report = [this](std::optional<QString> value) { return [this, value] { emit categoryChanged(value); }; };
    row->addWidget(new CategoryChip(QStringLiteral("Alle"), !chosen.has_value(), report(std::nullopt), icons::apps));
    row->addWidget(new CategoryChip(QStringLiteral("Favoriten"), chosen == kFavoritesCategory,
                                    report(kFavoritesCategory), icons::starBorder));
    for (const auto& category : inputs_.categories)
        row->addWidget(new CategoryChip(category, chosen == category, report(category)));
    row->addStretch();
    // The layout must be in place before setWidget, which also takes ownership of the parentless
    // content.
    categoryScroll_->setWidget(categoryContent_);
}

// Goes by the vault's tags, so a selected tag that is missing from inputs_.tags gets no chip here.
void VaultSearchBar::rebuildPanel() {
    clearLayout(panelChips_->layout());
    for (const auto& tag : inputs_.tags) {
        const bool selected = inputs_.selectedTags.contains(tag);
        auto* chip = new Chip(tag, selected ? icons::check : 0, panelChips_);
        chip->setSelected(selected);
        connect(chip, &Chip::clicked, this, [this, tag] { toggleTagFilter(tag); });
        panelChips_->layout()->addWidget(chip);
    }
}

// The selected row and the panel are never shown together: with tags and a selection, opening the
// panel replaces the row. A vault without categories hides the whole category row, including
// "Alle" and "Favoriten".
void VaultSearchBar::updateVisibility() {
    const bool hasTags = !inputs_.tags.isEmpty();
    tagAction_->setVisible(hasTags);
    selectedRow_->setVisible(!inputs_.selectedTags.isEmpty() && !panelOpen_);
    categoryScroll_->setVisible(!inputs_.categories.isEmpty());
    panel_->setVisible(panelOpen_ && hasTags);
    resetButton_->setVisible(!inputs_.selectedTags.isEmpty());
    updateTagButton();
}

// The icons are drawn in a fixed colour, so they are made again when the palette or the active
// state changes. The #tagPanel selector depends on the object name set in buildTagPanel and keeps
// the border off the child widgets.
void VaultSearchBar::updateTagButton() {
    const ThemeColors& c = ThemeColors::of(this);
    const bool active = panelOpen_ || !inputs_.selectedTags.isEmpty();
    tagAction_->setIcon(glyphIcon(icons::label, active ? c.primary : c.secondaryText));
    clearAction_->setIcon(glyphIcon(icons::clear, c.secondaryText));
    panel_->setStyleSheet(
        QStringLiteral("#tagPanel { border: 1px solid %1; border-radius: 12px; }").arg(c.outline.name()));
}

void VaultSearchBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        updateTagButton();
    QWidget::changeEvent(event);
}

QList<CategoryChip*> VaultSearchBar::categoryChips() const {
    return categoryContent_ ? categoryContent_->findChildren<CategoryChip*>(Qt::FindDirectChildrenOnly)
                            : QList<CategoryChip*>{};
}

// Walks the layout instead of searching the children: chips dropped by clearLayout remain children
// of the row until their deferred deletion and would otherwise be returned too.
QList<Chip*> VaultSearchBar::selectedTagChips() const {
    QList<Chip*> chips;
    for (int i = 0; i < selectedRow_->layout()->count(); ++i)
        if (auto* chip = qobject_cast<Chip*>(selectedRow_->layout()->itemAt(i)->widget()))
            chips.append(chip);
    return chips;
}

QList<Chip*> VaultSearchBar::tagPanelChips() const {
    QList<Chip*> chips;
    for (int i = 0; i < panelChips_->layout()->count(); ++i)
        if (auto* chip = qobject_cast<Chip*>(panelChips_->layout()->itemAt(i)->widget()))
            chips.append(chip);
    return chips;
}

}  // namespace lockmere
