#pragma once

#include "app/core/storage/VaultRecord.h"

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>

namespace lockmere {

struct VaultListInputs;

// One vault in the chip bar: an office building for a firm vault, else a group for a shared
// vault; the name; a small lock while the vault is locked. Selected while the vault is shown;
// a locked vault's chip is disabled.
class VaultChip : public QAbstractButton {
    Q_OBJECT
public:
    VaultChip(const VaultRecord& record, bool visible, bool unlocked, QWidget* parent = nullptr);

    const QString& vaultId() const { return id_; }
    char16_t leadingGlyph() const { return icon_; }
    bool showsLock() const { return locked_; }
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_;
    char16_t icon_;
    bool selected_;
    bool locked_;
};

// The horizontally scrolling row of vault chips, in registry order (shown only when more than
// one vault is registered). Toggling a chip asks for the vault to be shown or hidden.
class VaultChipBar : public QScrollArea {
    Q_OBJECT
public:
    explicit VaultChipBar(QWidget* parent = nullptr);

    void setInputs(const VaultListInputs& inputs);
    QList<VaultChip*> chips() const;

signals:
    void visibilityToggled(const QString& vaultId, bool visible);
};

}  // namespace lockmere
