#pragma once

#include "app/integration/import/ImportFormat.h"

#include <QAbstractButton>

class QLabel;

namespace lockmere {

// One source on the import screen: symbol, title, subtitle; the chosen one has a thicker
// border in the accent colour, its symbol and title in that colour and a check mark at its end.
class ImportSourceTile : public QAbstractButton {
    Q_OBJECT
public:
    ImportSourceTile(ImportFormat format, QWidget* parent = nullptr);

    ImportFormat format() const { return format_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString title() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    ImportFormat format_;
    bool selected_ = false;
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* check_;
};

}  // namespace lockmere
