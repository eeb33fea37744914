#pragma once

#include "app/entries/breach/BreachResult.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace lockmere {

class IconActionButton;
class PasswordStrengthMeter;

// One result of a breach check: the entry's title and username, the status text, the stored
// strength, and for a found password an edit button. Border, icon box and icon follow the count:
// red warning (found), green check in the theme's outline (not found), orange cloud (failed).
// The card shows the state of its run; editing the entry does not change it.
class BreachResultCard : public QWidget {
    Q_OBJECT
public:
    BreachResultCard(const BreachResult& result, std::function<void()> onEdit, QWidget* parent = nullptr);

    QString statusText() const;
    QColor borderColor() const;
    IconActionButton* editButton() const { return edit_; }

    static QString statusTextFor(qint64 count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 count_;
    QLabel* status_;
    IconActionButton* edit_ = nullptr;
};

}  // namespace lockmere
