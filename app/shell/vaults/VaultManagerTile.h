#pragma once

#include "app/core/storage/VaultRecord.h"
#include "app/shell/vaults/VaultTileModel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;

namespace lockmere {

class IconActionButton;

// One row of the vault manager: visibility checkbox (only while the vault is unlocked), icon,
// name and padlock, the status line (with the background error in red) and the menu.
// Tapping the row selects the vault; the current vault's row does not react.
class VaultManagerTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(bool visible)> visibilityChanged;
        std::function<void()> rename;
        std::function<void()> remove;
        std::function<void()> share;
        std::function<void()> select;
    };

    VaultManagerTile(const VaultRecord& record, const VaultTileState& state, Actions actions,
                     QWidget* parent = nullptr);

    const VaultRecord& record() const { return record_; }
    const VaultTileState& state() const { return state_; }
    QCheckBox* visibilityBox() const { return visible_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* padlockLabel() const { return padlock_; }
    IconActionButton* menuButton() const { return menuButton_; }

    // The menu's entries, as `vaultTileMenuItems` gives them.
    QList<VaultTileMenuItem> menuItems() const { return vaultTileMenuItems(state_); }
    // Runs the action of a menu entry ("rename", "share", "delete").
    void onVaultTileMenu(const QString& key);
    QMenu* buildMenu();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    VaultRecord record_;
    VaultTileState state_;
    Actions actions_;
    QCheckBox* visible_;
    QLabel* icon_;
    QLabel* name_;
    QLabel* padlock_;
    QLabel* status_;
    IconActionButton* menuButton_;
    bool hovered_ = false;
};

}  // namespace lockmere
