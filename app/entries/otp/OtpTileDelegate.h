#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace lockmere {

// Paints one row of the OTP tab as a card: category icon, title, the code in two groups (the
// placeholder when there is none), the username, and the countdown ring of the entry's period.
// Rows have one height; the card is inset so that rows are 8 pixels apart.
class OtpTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRingSize = 40;
    // The card inside the row rectangle.
    static QRect cardRect(const QRect& row);

private:
    QPixmap categoryPixmap(const QString& category, qreal dpr) const;

    mutable QHash<QString, QPixmap> icons_;
};

}  // namespace lockmere
