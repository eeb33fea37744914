/*
 * Shows the vault list page and keeps it in step with its source. A change notification leads to
 * readInputs, which stores a new snapshot and calls rebuild; search, category, tag and sort
 * changes write to the filter state and call rebuild directly. Rebuild is the one place that
 * derives title, chips, rows, count and empty state from snapshot and filter state. Row actions go
 * the other way, to the source or the navigator, and do not edit the shown rows themselves. Old
 * entry copies are wiped only after rows and memo have been renewed or dropped.
 */
#include "app/entries/list/VaultListTab.h"

#include "app/core/async/Detached.h"
#include "app/core/vault/EntrySecrets.h"
#include "app/entries/list/EntryListModel.h"
#include "app/entries/list/EntryListView.h"
#include "app/entries/list/SortSheet.h"
#include "app/entries/list/VaultChipBar.h"
#include "app/entries/list/VaultListEmptyState.h"
#include "app/entries/list/VaultListSource.h"
#include "app/entries/list/VaultSearchBar.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/MaxWidthBody.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace lockmere {

namespace {
constexpr int kFabMargin = 16;
}  // namespace

// The widgets are built before the source is read, because readInputs ends in rebuild, which
// touches the app bar, chips, search bar, model, count and both pages. Without a source, one
// rebuild over default inputs shows the empty state.
VaultListTab::VaultListTab(VaultListSource* source, QWidget* parent) : QWidget(parent), source_(source) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(buildAppBar(column));
    layout->addWidget(buildChipBar(column));
    layout->addWidget(buildSearchBar(column));
    // The count line.
    count_ = new QLabel(column);
    count_->setObjectName(QStringLiteral("vaultEntryCount"));
    count_->setFont(AppFonts::text(13));
    count_->setContentsMargins(16, 4, 16, 4);
    layout->addWidget(count_);

    layout->addWidget(buildRows(column), 1);

    pull_ = new PullToRefresh(this);
    pull_->setObjectName(QStringLiteral("vaultPullToRefresh"));
    // Only one page of the stack is visible at a time, so both are attached; otherwise the pull
    // gesture would be lost whenever the list has no rows.
    pull_->attach(list_);
    pull_->attach(empty_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new MaxWidthBody(column, this));

    // The floating button.
    fab_ = new QPushButton(QStringLiteral("Neuer Eintrag"), this);
    fab_->setObjectName(QStringLiteral("newEntryButton"));
    fab_->setProperty("variant", QStringLiteral("fab"));
    fab_->setCursor(Qt::PointingHandCursor);
    connect(fab_, &QPushButton::clicked, this, [this] { pushRoute("/entry/new"); });

    applyColors();
    if (source_) {
        connect(source_, &VaultListSource::changed, this, &VaultListTab::readInputs);
        readInputs();
    } else {
        rebuild();
    }
}

// The title bar with the sort button.
AppBar* VaultListTab::buildAppBar(QWidget* column) {
    appBar_ = new AppBar(QStringLiteral("Tresor"), column);
    appBar_->setObjectName(QStringLiteral("vaultAppBar"));
    sortButton_ = new IconActionButton(icons::sort, QStringLiteral("Sortieren"), [this] { showSortSheet(); });
    sortButton_->setObjectName(QStringLiteral("vaultSortButton"));
    sortButton_->setPrimaryColored(true);
    appBar_->addAction(sortButton_);
    return appBar_;
}

VaultChipBar* VaultListTab::buildChipBar(QWidget* column) {
    chipBar_ = new VaultChipBar(column);
    chipBar_->setObjectName(QStringLiteral("vaultChipBar"));
    // The toggle only asks the source to change visibility. The page itself follows when the
    // source emits changed() and readInputs sees different visible ids.
    connect(chipBar_, &VaultChipBar::visibilityToggled, this, [this](const QString& id, bool visible) {
        if (source_)
            source_->setVaultVisible(id, visible);
    });
    return chipBar_;
}

// Search and filters.
VaultSearchBar* VaultListTab::buildSearchBar(QWidget* column) {
    searchBar_ = new VaultSearchBar(column);
    searchBar_->setObjectName(QStringLiteral("vaultSearchBar"));
    connect(searchBar_, &VaultSearchBar::queryChanged, this, &VaultListTab::setQuery);
    connect(searchBar_, &VaultSearchBar::categoryChanged, this, &VaultListTab::setCategory);
    connect(searchBar_, &VaultSearchBar::tagsChanged, this, &VaultListTab::onTagsChanged);
    return searchBar_;
}

// The rows, or the empty state.
QStackedWidget* VaultListTab::buildRows(QWidget* column) {
    stack_ = new QStackedWidget(column);
    model_ = new EntryListModel(this);
    model_->setObjectName(QStringLiteral("vaultEntryModel"));
    list_ = new EntryListView(stack_);
    list_->setObjectName(QStringLiteral("vaultEntryList"));
    list_->setEntryModel(model_);
    connect(list_, &EntryListView::entryTapped, this, &VaultListTab::onRowTapped);
    connect(list_, &EntryListView::favoriteToggleRequested, this, &VaultListTab::onFavoriteRequested);
    connect(list_, &EntryListView::deleteRequested, this, &VaultListTab::onDeleteRequested);
    empty_ = new VaultListEmptyState(stack_);
    empty_->setObjectName(QStringLiteral("vaultEmptyState"));
    connect(empty_, &VaultListEmptyState::createFirstEntryRequested, this, [this] { pushRoute("/entry/new"); });
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    return stack_;
}

VaultListTab::~VaultListTab() {
    // A lock takes the home shell down after the vault service has wiped its own copies:
    // these are then the last ones.
    model_->setFlatRows(nullptr);
    // The memo's source, sorted source and result each hold a snapshot sharing storage with the
    // entries. They must go before releaseEntries, or inputs_ would not be the last holder.
    state_.memo = FilterMemo{};
    releaseEntries(inputs_);
}

void VaultListTab::releaseEntries(VaultListInputs& inputs) {
    // The current vault's entries first: their texts are also held by the visible entries,
    // which then hold them alone and overwrite them.
    wipeEntrySecrets(inputs.entries);
    wipeEntrySecrets(inputs.visibleEntries);
}

void VaultListTab::setPullToRefreshAction(PullToRefresh::Action action) { pull_->setAction(std::move(action)); }

// Takes a new snapshot and rebuilds only if it differs from the stored one. The replaced snapshot
// stays alive in a local until the rebuild is over, since the model and the memo may still refer
// to its entries up to then.
void VaultListTab::readInputs() {
    if (!source_)
        return;
    VaultListInputs next = source_->inputs();
    // The flag lets the first snapshot through even when it equals the default-constructed
    // inputs_; later equal snapshots end here and leave the loaded rows alone.
    if (hasInputs_ && !vaultListInputsChanged(inputs_, next))
        return;
    VaultListInputs previous = std::exchange(inputs_, std::move(next));
    hasInputs_ = true;
    // Derived afresh from the visible entries whenever they change.
    reused_ = reusedPasswordIdsOf(inputs_);
    // Without data (a lock) nothing of the earlier run is worth keeping.
    if (!inputs_.hasData)
        state_.memo = FilterMemo{};
    rebuild();
    // The rows and the memo hold the new entries now; the earlier copies go, overwritten by
    // whoever holds them last.
    releaseEntries(previous);
}

// Recomputes the whole page from inputs_, state_ and reused_, so callers must update those first.
// Calling it without a change is cheap for the rows: the memo returns the same result object,
// provided the item type, filters and entries are equal.
void VaultListTab::rebuild() {
    const bool severalVaults = inputs_.records.size() > 1;
    appBar_->setTitle(severalVaults ? QStringLiteral("Tresore") : QStringLiteral("Tresor"));
    chipBar_->setVisible(severalVaults);
    if (severalVaults)
        chipBar_->setInputs(inputs_);

    // Without decrypted data the search bar gets empty category and tag lists, while the chosen
    // category and tags are still passed along from the filter state.
    searchBar_->setInputs({inputs_.hasData ? inputs_.categories : QStringList{}, state_.category,
                           inputs_.hasData ? inputs_.tags : QStringList{}, state_.selectedTags});

    // The two branches use different item types. The memo records the type of its last run, so
    // switching between flat and grouped cannot return rows of the wrong kind.
    grouped_ = isGroupedByVault(inputs_);
    qsizetype rows = 0;
    if (grouped_) {
        const auto result = groupedListEntries(state_, inputs_);
        rows = result->size();
        // Grouping also happens for a single visible vault that is not the current one; the flag
        // is then false. With two visible vaults it is true.
        model_->setGroupedRows(result, inputs_.visibleVaultIds.size() > 1);
    } else {
        const auto result = flatListEntries(state_, inputs_);
        rows = result->size();
        model_->setFlatRows(result);
    }
    model_->setReusedIds(reused_);

    // Only exactly one row takes the singular: 0 gives "0 Einträge", 1 gives "1 Eintrag", 2 gives
    // "2 Einträge".
    count_->setText(rows == 1 ? QStringLiteral("1 Eintrag") : QString::fromUtf8("%1 Einträge").arg(rows));
    empty_->setFiltersActive(state_.filtersActive());
    // The cast gives both branches of the conditional a common pointer type, as the two pages are
    // different widget classes.
    stack_->setCurrentWidget(rows == 0 ? static_cast<QWidget*>(empty_) : list_);
}

void VaultListTab::setQuery(const QString& query) {
    state_.query = query;
    rebuild();
}

void VaultListTab::setCategory(const std::optional<QString>& category) {
    state_.category = category;
    rebuild();
}

// Drops duplicates but keeps the order of choice. The memo's tag comparison relies on this: it
// checks equal sizes and then containment one way, so a remembered [a, b] would wrongly match a
// new [a, a].
void VaultListTab::onTagsChanged(const QStringList& tags) {
    QStringList unique;
    for (const auto& tag : tags)
        if (!unique.contains(tag))
            unique.append(tag);
    state_.selectedTags = unique;
    rebuild();
}

// A new mode misses both the memoized result and the memoized full order, so this rebuild sorts
// again, unlike a query change over the same entries.
void VaultListTab::setSortMode(SortMode mode) {
    state_.sortMode = mode;
    rebuild();
}

void VaultListTab::showSortSheet() {
    // The qualified name is needed because the member function of the same name hides the free
    // one. An empty result leaves the order unchanged.
    runDetached(
        lockmere::showSortSheet(this, state_.sortMode), this,
        [this](std::optional<SortMode> mode) {
            if (mode)
                setSortMode(*mode);
        },
        QStringLiteral("showSortSheet"));
}

// The entry is taken by value because the coroutine outlives the call: the rows it came from can
// be replaced while the dialog is open. For the same reason the tab is held through a QPointer and
// tested after each wait.
QCoro::Task<void> VaultListTab::confirmAndDeleteEntry(VaultEntry entry) {
    QPointer<VaultListTab> self(this);
    auto* dialog = new AppDialog(window(), QString::fromUtf8("Eintrag löschen?"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(QStringLiteral("Soll \"") + entry.title +
                       QString::fromUtf8("\" unwiderruflich gelöscht werden?"));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QString::fromUtf8("Löschen"), QDialog::Accepted, AppDialog::ActionStyle::destructive);
    deleteDialog_ = dialog;
    const int result = co_await openDialog(dialog);
    if (result != QDialog::Accepted)
        co_return;
    // Failures reach the caller (logged by the detached runner); no snackbar then.
    QPointer<VaultListSource> source = self ? self->source_ : QPointer<VaultListSource>();
    if (!source)
        co_return;
    co_await source->deleteEntry(entry.id);
    // The tab can be destroyed while the deletion runs, so it is tested again before serving as
    // the snackbar's anchor.
    if (self)
        showSnackbar(self, QStringLiteral("\"") + entry.title + QString::fromUtf8("\" gelöscht"), 4000);
}

// Sends a copy with the flag inverted and leaves the shown row as it is; the row changes once the
// source reports the new entry, since the favourite flag counts in entry equality.
void VaultListTab::toggleEntryFavorite(const VaultEntry& entry) {
    if (!source_)
        return;
    runDetached(source_->updateEntry(entry.copyWith(!entry.favorite)), QStringLiteral("toggleEntryFavorite"));
}

// An entry of another vault needs that vault to be current first. With A current and a row from B,
// the switch to B starts and the route is pushed only after it succeeds; a row from A pushes at
// once.
void VaultListTab::openEntryDetail(const VaultEntryRef& ref) {
    const QString entryId = ref.entry.id;
    if (ref.vaultId != inputs_.currentVaultId()) {
        const auto& records = inputs_.records;
        const auto it = std::find_if(records.begin(), records.end(),
                                     [&](const VaultRecord& record) { return record.id == ref.vaultId; });
        if (it != records.end() && source_) {
            // A switch that fails is logged and opens nothing.
            runDetached(
                source_->switchVault(*it), this, [this, entryId] { pushRoute("/entry/detail", entryId); },
                QStringLiteral("openEntryDetail"));
            return;
        }
    }
    pushRoute("/entry/detail", entryId);
}

// Guards the favourite and delete actions, because the source's entry operations act on the
// current vault only. Flat rows come from that vault by construction; grouped rows must carry its
// id, and without a current vault none matches.
bool VaultListTab::isCurrentVaultRow(int row) const {
    if (!model_->isGrouped())
        return true;
    const auto ref = model_->refAt(row);
    return ref && ref->vaultId == inputs_.currentVaultId();
}

void VaultListTab::onRowTapped(int row) {
    if (row < 0 || row >= static_cast<int>(model_->shownRows()))
        return;
    if (const auto ref = model_->refAt(row))
        openEntryDetail(*ref);
    else
        pushRoute("/entry/detail", model_->entryAt(row).id);
}

void VaultListTab::onFavoriteRequested(int row) {
    // The range test comes first so that short-circuiting keeps an invalid row from reaching the
    // model through isCurrentVaultRow.
    if (row < 0 || row >= static_cast<int>(model_->shownRows()) || !isCurrentVaultRow(row))
        return;
    toggleEntryFavorite(model_->entryAt(row));
}

void VaultListTab::onDeleteRequested(int row) {
    if (row < 0 || row >= static_cast<int>(model_->shownRows()) || !isCurrentVaultRow(row))
        return;
    runDetached(confirmAndDeleteEntry(model_->entryAt(row)), QStringLiteral("confirmAndDeleteEntry"));
}

void VaultListTab::pushRoute(const QString& name, const QVariant& argument) {
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushNamed(name, argument);
}

void VaultListTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

// The button sits outside the layouts, so its size and position are set by hand on each resize.
void VaultListTab::placeFloatingButton() {
    fab_->adjustSize();
    // At the right edge of the centred column, not of a wide window.
    const int columnRight = (width() + qMin(width(), MaxWidthBody::kMaxWidth)) / 2;
    fab_->move(columnRight - fab_->width() - kFabMargin, height() - fab_->height() - kFabMargin);
    fab_->raise();
}

void VaultListTab::paintEvent(QPaintEvent*) {
    // The title bar's band spans a wide window, not only the centred column under it.
    const QRect band(0, appBar_->mapTo(this, QPoint(0, 0)).y(), width(), appBar_->height());
    // When the bar already fills the width there are no side strips to paint, so nothing is drawn.
    if (band.width() <= appBar_->width())
        return;
    const ThemeColors& colors = ThemeColors::of(this);
    QPainter painter(this);
    painter.fillRect(band, colors.appBar);
    if (appBar_->property("elevated").toBool()) {
        painter.setPen(colors.outline);
        painter.drawLine(band.bottomLeft(), band.bottomRight());
    }
}

// Both colours are fixed into the style sheet and the icon when set, so a palette change has to
// run this again.
void VaultListTab::applyColors() {
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(mutedTextColor(this).name()));
    fab_->setIcon(glyphIcon(icons::add, ThemeColors::of(this).onPrimary));
}

void VaultListTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

}  // namespace lockmere
