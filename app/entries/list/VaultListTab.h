#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultEntryRef.h"
#include "app/entries/list/PullToRefresh.h"
#include "app/entries/list/VaultListFilter.h"
#include "app/entries/list/VaultListInputs.h"
#include "app/ui/dialogs/AppDialog.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace lockmere {

class AppBar;
class EntryListModel;
class EntryListView;
class IconActionButton;
class VaultChipBar;
class VaultListEmptyState;
class VaultListSource;
class VaultSearchBar;

// The first tab of the home shell ("Tresor"): the entries of the current vault, or of several
// vaults at once, narrowed by the search bar's query, category and tags, sorted three ways
// (favourites first), flat or grouped by vault, paged 50 rows at a time; the vault chips when
// more than one vault is registered; "Neuer Eintrag". Its filter state lives only as long as
// the tab.
class VaultListTab : public QWidget {
    Q_OBJECT
public:
    explicit VaultListTab(VaultListSource* source, QWidget* parent = nullptr);
    ~VaultListTab() override;

    // The pull-to-refresh action; its errors never reach the tab. Without one a pull does
    // nothing.
    void setPullToRefreshAction(PullToRefresh::Action action);

    const VaultListFilterState& filterState() const { return state_; }
    const VaultListInputs& inputs() const { return inputs_; }
    const QSet<QString>& reusedIds() const { return reused_; }
    bool isGroupedView() const { return grouped_; }

    // The search bar's callbacks.
    void setQuery(const QString& query);
    void setCategory(const std::optional<QString>& category);
    void onTagsChanged(const QStringList& tags);
    void setSortMode(SortMode mode);

    // The sort sheet; a chosen row sets the sort mode.
    void showSortSheet();
    // Asks "Eintrag löschen?" and deletes only on "Löschen"; then the snackbar.
    QCoro::Task<void> confirmAndDeleteEntry(VaultEntry entry);
    // Inverts the favourite flag through the vault service; not awaited, outcome not shown.
    void toggleEntryFavorite(const VaultEntry& entry);
    // The grouped list's tap: switches to the row's vault first when it is another one.
    void openEntryDetail(const VaultEntryRef& ref);

    // The delete confirmation while it is open.
    AppDialog* deleteDialog() const { return deleteDialog_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The column, top to bottom; each builder makes its widgets children of `column`.
    AppBar* buildAppBar(QWidget* column);
    VaultChipBar* buildChipBar(QWidget* column);
    VaultSearchBar* buildSearchBar(QWidget* column);
    QStackedWidget* buildRows(QWidget* column);
    void readInputs();
    void rebuild();
    // Lets go of the entry copies in `inputs` so that the texts' last holder overwrites them.
    static void releaseEntries(VaultListInputs& inputs);
    void placeFloatingButton();
    void applyColors();
    void pushRoute(const QString& name, const QVariant& argument = {});
    bool isCurrentVaultRow(int row) const;
    void onRowTapped(int row);
    void onFavoriteRequested(int row);
    void onDeleteRequested(int row);

    QPointer<VaultListSource> source_;
    VaultListFilterState state_;
    VaultListInputs inputs_;
    bool hasInputs_ = false;
    QSet<QString> reused_;
    bool grouped_ = false;

    AppBar* appBar_;
    IconActionButton* sortButton_;
    VaultChipBar* chipBar_;
    VaultSearchBar* searchBar_;
    QLabel* count_;
    QStackedWidget* stack_;
    EntryListModel* model_;
    EntryListView* list_;
    VaultListEmptyState* empty_;
    QPushButton* fab_;
    PullToRefresh* pull_;
    QPointer<AppDialog> deleteDialog_;
};

}  // namespace lockmere
