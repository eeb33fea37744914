#pragma once

#include <QAbstractButton>
#include <QWidget>

class QButtonGroup;

namespace lockmere {

// The bottom navigation bar of the home shell: one destination per tab, every label always
// shown, the selected one marked by an indicator behind its (filled) icon.
class HomeNavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit HomeNavigationBar(QWidget* parent = nullptr);

    int selectedIndex() const;
    void setSelectedIndex(int index);
    QAbstractButton* destination(int index) const;

signals:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_;
};

}  // namespace lockmere
