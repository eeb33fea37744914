#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace lockmere {

// The body of a small modal bottom sheet: a short handle bar with rounded ends, the title
// left-aligned, then the rows.
class SheetHeader : public QWidget {
    Q_OBJECT
public:
    SheetHeader(const QString& title, const QList<QWidget*>& rows, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    void addRow(QWidget* row);

private:
    QLabel* title_;
    QVBoxLayout* rows_;
};

}  // namespace lockmere
