#pragma once

#include <QFrame>

class QHBoxLayout;

namespace lockmere {

class ElidedLabel;
class IconActionButton;

// The bar at the top of a page: back button (on pages above the first), title in the
// primary colour (20 px semi-bold, letter spacing 1.2, not centred; cut with an ellipsis when
// the actions leave too little room) and action buttons.
class AppBar : public QFrame {
    Q_OBJECT
public:
    explicit AppBar(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setBackVisible(bool visible);
    bool isBackVisible() const;
    void addAction(QWidget* action);
    // Light theme: a thin line below the bar while content scrolls under it.
    void setElevated(bool elevated);

    IconActionButton* backButton() const { return back_; }

    static constexpr int kHeight = 56;

signals:
    void backRequested();

private:
    IconActionButton* back_;
    ElidedLabel* title_;
    QHBoxLayout* actions_;
};

}  // namespace lockmere
