#pragma once

#include "app/entries/breach/BreachResult.h"

#include <QList>
#include <QScrollArea>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lockmere {

class BreachResultCard;

// The results of a breach check as a scrolling list: a header with the number of found
// passwords, one card per result in list order, a line with the number of safe ones and a box
// with the number of failed ones and "Erneut". The counts are taken from the results at each
// update, so they follow a run live.
class BreachResultList : public QScrollArea {
    Q_OBJECT
public:
    BreachResultList(std::function<void()> onRetry, std::function<void(const QString& entryId)> onEdit,
                     QWidget* parent = nullptr);

    // Shows `results`. Cards already shown for a leading part of the same list are kept, so a
    // running check only adds its new cards; `reordered` rebuilds them all.
    void setResults(const QList<BreachResult>& results, bool running, bool reordered = false);

    QString headerText() const;  // empty when hidden
    QString safeText() const;
    QString failedText() const;
    QPushButton* retryButton() const { return retry_; }
    QList<BreachResultCard*> cards() const { return cards_; }

    static QString foundHeader(int found);
    static QString safeLine(int safe);
    static QString failedLine(int failed);

private:
    std::function<void(const QString&)> onEdit_;
    QVBoxLayout* cardsLayout_;
    QWidget* header_;
    QLabel* headerText_;
    QLabel* safe_;
    QWidget* failedBox_;
    QLabel* failedText_;
    QPushButton* retry_;
    QList<BreachResultCard*> cards_;
    QStringList shownIds_;
};

}  // namespace lockmere
