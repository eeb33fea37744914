/*
 * Lists the generator history as a column of cards under a header with a clear button. setItems
 * rebuilds the cards when the list differs and carries over which passwords were revealed. Copying
 * and clearing go to the owner's callbacks; the view itself changes no history and shows a new
 * state when setItems is called again.
 */
#include "app/entries/generator/GeneratorHistoryView.h"

#include "app/entries/generator/GeneratorHistoryCard.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

GeneratorHistoryView::GeneratorHistoryView(std::function<void(const QString&)> onCopy, std::function<void()> onClear,
                                           QWidget* parent)
    : QWidget(parent), onCopy_(std::move(onCopy)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Zuletzt generiert"), this);
    title->setFont(AppFonts::text(16, QFont::DemiBold));
    header->addWidget(title, 1);
    clear_ =
        new QPushButton(glyphIcon(icons::deleteIcon, ThemeColors::of(this).error), QStringLiteral("Loeschen"), this);
    clear_->setProperty("variant", QStringLiteral("text"));
    clear_->setProperty("destructive", true);
    connect(clear_, &QPushButton::clicked, this, [onClear = std::move(onClear)] {
        if (onClear)
            onClear();
    });
    header->addWidget(clear_);
    layout->addLayout(header);
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    cardsLayout_->setSpacing(6);
    layout->addLayout(cardsLayout_);
}

void GeneratorHistoryView::setItems(const QList<GeneratorHistoryItem>& items) {
    // GeneratorTab calls this on each change signal of the vault, so an unchanged list must not
    // cost a rebuild.
    if (items == items_)
        return;
    // Reveal state follows the item (its password and time), not the position.
    QList<std::pair<GeneratorHistoryItem, bool>> revealed;
    // Relies on cards_ and items_ being parallel, and must run before either is replaced.
    for (qsizetype i = 0; i < cards_.size(); ++i)
        revealed.append({items_[i], cards_[i]->isRevealed()});
    for (GeneratorHistoryCard* card : std::as_const(cards_)) {
        cardsLayout_->removeWidget(card);
        card->hide();
        // Deferred, so that a card whose button is still handling a click is not destroyed under
        // it; hiding it first takes it off the screen at once.
        card->deleteLater();
    }
    cards_.clear();
    items_ = items;
    for (const GeneratorHistoryItem& item : items) {
        // Captured by value, so the callback does not depend on items_, which the next call
        // replaces.
        const QString password = item.password;
        auto* card = new GeneratorHistoryCard(item, [this, password] {
            if (onCopy_)
                onCopy_(password);
        });
        // Matches by equality: when a new item is put in front, a card revealed at position 0 is
        // found again at position 1. Items that are new match nothing and stay masked.
        for (const auto& [old, wasRevealed] : revealed) {
            if (wasRevealed && old == item)
                card->setRevealed(true);
        }
        cardsLayout_->addWidget(card);
        cards_.append(card);
    }
}

}  // namespace lockmere
