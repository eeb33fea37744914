#pragma once

#include <QScrollArea>

class QLabel;
class QPushButton;

namespace lockmere {

// What the vault list shows without rows, inside a scroll area so that pull-to-refresh still
// works: "Keine Einträge gefunden" while a filter is active, else the welcome with the button
// for the first entry.
class VaultListEmptyState : public QScrollArea {
    Q_OBJECT
public:
    explicit VaultListEmptyState(QWidget* parent = nullptr);

    void setFiltersActive(bool active);
    bool filtersActive() const { return filtersActive_; }

signals:
    void createFirstEntryRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyMode();

    bool filtersActive_ = false;
    QWidget* box_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    QPushButton* create_;
};

}  // namespace lockmere
