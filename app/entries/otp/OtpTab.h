#pragma once

#include "app/platform/time/Timers.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QListView;
class QStackedWidget;

namespace lockmere {

class CurrentVaultSource;
class OtpListModel;

// The home tab "OTP": every entry of the current vault with a TOTP configuration, in stored
// order, with its running code. The rows are a model/view list (like the vault list): a code
// is computed only for a row that is painted or copied, once per period. While the tab is not
// shown nothing ticks; while it is, once a second the rows in view refresh. The list is rebuilt
// only when the entries with a configuration change (by entry equality).
class OtpTab : public Page {
    Q_OBJECT
public:
    explicit OtpTab(CurrentVaultSource& vault, QWidget* parent = nullptr, Timers& timers = Timers::system());

    // One tick: refreshes the codes of the rows in view and repaints them (rings).
    void refreshOtpCodes();
    // Copies the entry's current code (digits only) with the vault's clipboard delay; the
    // snackbar tells whether it worked.
    void copyOtpCode(const QString& entryId, const QString& title);

    int rowCount() const;
    // What row `row` shows as its code (two halves, or the placeholder).
    QString shownCode(int row) const;
    // The row's current code, none when its configuration has none.
    std::optional<QString> code(int row) const;
    QString countText() const;
    bool showsEmptyState() const;
    int listBuilds() const;
    OtpListModel* model() const { return model_; }
    QListView* view() const { return view_; }
    bool ticking() const;
    // The rows in view, as [first, last]; last < first when none is.
    std::pair<int, int> rowsInView() const;

    static QString countTextFor(int rows);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followVault();
    void afterRowsChanged();
    void copyRow(int row);

    QPointer<CurrentVaultSource> vault_;
    OtpListModel* model_;
    QListView* view_;
    std::unique_ptr<Timer> ticker_;
    QLabel* count_;
    QStackedWidget* stack_;
    QWidget* empty_;
};

}  // namespace lockmere
