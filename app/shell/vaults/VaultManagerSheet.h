#pragma once

#include "app/core/storage/VaultRecord.h"
#include "app/shell/vaults/VaultOperations.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace lockmere {

class BottomSheet;
class Navigator;
class VaultManagerTile;

// "Tresore verwalten": every vault of the registry with its state, the visibility of unlocked
// vaults in the vault list, switching, creating (personal or company), renaming, deleting and
// the way to sharing. It reads the vault service afresh after each action; all changes go
// through the vault service. Shown in a bottom sheet that opens at half the window height and
// can be dragged at its handle between 30 % and 80 %.
class VaultManagerSheet : public QWidget {
    Q_OBJECT
public:
    // `navigator` is the one the settings tab lives in: it outlives the sheet, so the return to
    // "/" after a switch and the push of "/sharing" work after the sheet has closed.
    VaultManagerSheet(VaultOperations& vaults, Navigator* navigator, QWidget* parent = nullptr);

    // Rebuilds the list from the vault service.
    void refresh();

    QList<VaultManagerTile*> tiles() const;
    VaultManagerTile* tileFor(const QString& vaultId) const;
    QPushButton* headerCreateButton() const { return headerCreate_; }
    // The empty state's button; null while there are vaults.
    QPushButton* emptyCreateButton() const { return emptyCreate_; }
    QWidget* emptyState() const { return empty_; }
    double heightFraction() const { return fraction_; }
    void setHeightFraction(double fraction);

    QCoro::Task<void> submitCreateVault();
    QCoro::Task<void> switchVaultAndReturn(VaultRecord record);
    QCoro::Task<void> confirmDeleteVaultDialog(VaultRecord record);
    QCoro::Task<void> promptRenameVault(VaultRecord record);
    void changeVisibility(const QString& vaultId, bool visible);
    void shareCurrentVault();

    QSize sizeHint() const override;

    static constexpr double kInitialFraction = 0.5;
    static constexpr double kMinFraction = 0.3;
    static constexpr double kMaxFraction = 0.8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeSheet();
    QWidget* buildEmptyState();

    QPointer<VaultOperations> vaults_;
    QPointer<Navigator> navigator_;
    QWidget* handle_;
    QPushButton* headerCreate_;
    QScrollArea* scroll_;
    QVBoxLayout* body_;
    QWidget* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* emptyCreate_ = nullptr;
    double fraction_ = kInitialFraction;
    double dragStartFraction_ = 0;
    int dragStartY_ = 0;
    bool dragging_ = false;
};

// Opens the vault manager over the application that `context` belongs to.
BottomSheet* showVaultManagerSheet(QWidget* context, VaultOperations& vaults);

}  // namespace lockmere
