#pragma once

#include <QWidget>

class QVBoxLayout;
class QPushButton;

namespace lockmere {

class AppBar;

// A full-window page on the page background: optional app bar, the body, an optional bar at
// the bottom and an optional floating action button. The back button pops the page from its
// navigator; the navigator shows it on every page above the first.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(const QString& title = {}, QWidget* parent = nullptr);

    AppBar* appBar() const { return appBar_; }
    void setAppBarVisible(bool visible);
    void setBackVisible(bool visible);

    void setBody(QWidget* body);
    QWidget* body() const { return body_; }
    void setBottomBar(QWidget* bar);
    // A filled button floating 16 px from the bottom right corner (elevation 4).
    void setFloatingButton(QPushButton* button);
    QPushButton* floatingButton() const { return fab_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFloatingButton();

    QVBoxLayout* layout_;
    AppBar* appBar_;
    QWidget* body_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QPushButton* fab_ = nullptr;
};

}  // namespace lockmere
