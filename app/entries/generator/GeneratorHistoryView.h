#pragma once

#include "app/core/model/GeneratorHistoryItem.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace lockmere {

class GeneratorHistoryCard;

// "Zuletzt generiert": the current vault's history, newest first, with "Loeschen" in the header.
// Passwords are masked until their card's reveal button is pressed.
class GeneratorHistoryView : public QWidget {
    Q_OBJECT
public:
    GeneratorHistoryView(std::function<void(const QString& password)> onCopy, std::function<void()> onClear,
                         QWidget* parent = nullptr);

    // Shows the items; cards of items that stay keep their reveal state.
    void setItems(const QList<GeneratorHistoryItem>& items);

    QList<GeneratorHistoryCard*> cards() const { return cards_; }
    QPushButton* clearButton() const { return clear_; }

private:
    std::function<void(const QString&)> onCopy_;
    QPushButton* clear_;
    QVBoxLayout* cardsLayout_;
    QList<GeneratorHistoryCard*> cards_;
    QList<GeneratorHistoryItem> items_;
};

}  // namespace lockmere
