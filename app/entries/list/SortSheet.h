#pragma once

#include "app/entries/list/VaultListFilter.h"

#include <QAbstractButton>
#include <QWidget>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// One row of the sort sheet; the current mode's row is green and semi-bold with a check mark.
class SortModeRow : public QAbstractButton {
    Q_OBJECT
public:
    SortModeRow(SortMode mode, bool current, QWidget* parent = nullptr);

    SortMode mode() const { return mode_; }
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SortMode mode_;
    bool current_;
    bool hovered_ = false;
};

// The content of the sort sheet: "Sortierung" and the three modes in order. A tap on a row
// closes the sheet with that mode.
QWidget* buildSortSheetContent(SortMode current);

// Shows the sort sheet over the application of `context`; the chosen mode, or none when the
// sheet was dismissed.
QCoro::Task<std::optional<SortMode>> showSortSheet(const QWidget* context, SortMode current);

}  // namespace lockmere
