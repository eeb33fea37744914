#pragma once

#include <QAbstractButton>

class QLabel;
class QHBoxLayout;

namespace lockmere {

// One row of the emergency screens' lists: a leading glyph, a title, a subtitle and an
// optional trailing widget (an icon or a button). With `tappable` the whole row is a button
// with a hover highlight; otherwise it does not react.
class EmergencyListTile : public QAbstractButton {
    Q_OBJECT
public:
    EmergencyListTile(char16_t icon, const QString& title, const QString& subtitle, bool tappable = false,
                      QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTrailing(QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QHBoxLayout* row_;
    QLabel* title_;
    QLabel* subtitle_;
    bool tappable_;
    bool hovered_ = false;
};

}  // namespace lockmere
