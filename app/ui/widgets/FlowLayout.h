#pragma once

#include <QLayout>
#include <QList>

namespace lockmere {

// Lays its items out left to right and wraps to a new run when the width is used up
// (chip rows, tag lists).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8, int runSpacing = 8);
    ~FlowLayout() override;

    void setRunSpacing(int spacing) { runSpacing_ = spacing; }
    int runSpacing() const { return runSpacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int doLayout(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int runSpacing_;
};

}  // namespace lockmere
