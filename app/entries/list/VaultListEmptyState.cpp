/*
 * Fills the place of an entry list with nothing to show, either as a welcome with a button for the
 * first entry or as a notice that the filters match nothing. The constructor builds one set of
 * labels for both cases, and applyMode writes their icon, texts and colours. It runs at
 * construction, when the filter state changes and when the palette changes. The button's click
 * leaves as createFirstEntryRequested.
 */
#include "app/entries/list/VaultListEmptyState.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

VaultListEmptyState::VaultListEmptyState(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(32, 0, 32, 0);
    box_ = new QWidget(content);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // This stretch and the one after the button share the spare height, which keeps the column
    // centred in box_.
    column->addStretch();
    icon_ = new QLabel(box_);
    icon_->setObjectName(QStringLiteral("emptyStateIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_);
    title_ = new QLabel(box_);
    title_->setObjectName(QStringLiteral("emptyStateTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    title_->setFont(AppFonts::text(18, QFont::Bold));
    column->addWidget(title_);
    text_ = new QLabel(box_);
    text_->setObjectName(QStringLiteral("emptyStateText"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    text_->setFont(AppFonts::text(14));
    column->addWidget(text_);
    create_ = new QPushButton(QStringLiteral("Ersten Eintrag erstellen"), box_);
    create_->setObjectName(QStringLiteral("createFirstEntryButton"));
    create_->setCursor(Qt::PointingHandCursor);
    connect(create_, &QPushButton::clicked, this, &VaultListEmptyState::createFirstEntryRequested);
    column->addSpacing(8);
    column->addWidget(create_, 0, Qt::AlignHCenter);
    column->addStretch();
    outer->addWidget(box_);
    outer->addStretch();
    setWidget(content);
    // Comes last, since applyMode writes to the labels and the button made above. setFiltersActive
    // returns early on an unchanged state and would not fill them.
    applyMode();
}

void VaultListEmptyState::setFiltersActive(bool active) {
    if (active == filtersActive_)
        return;
    filtersActive_ = active;
    applyMode();
}

void VaultListEmptyState::applyMode() {
    const ThemeColors& c = ThemeColors::of(this);
    QFont iconFont = AppFonts::icon(filtersActive_ ? 64 : 72);
    icon_->setFont(iconFont);
    if (filtersActive_) {
        icon_->setText(QString(QChar(icons::searchOff)));
        icon_->setStyleSheet(QStringLiteral("color: %1;").arg(c.secondaryText.name()));
        title_->setText(QString::fromUtf8("Keine Einträge gefunden"));
        text_->setText(QStringLiteral("Versuche einen anderen Suchbegriff oder Filter."));
    } else {
        icon_->setText(QString(QChar(icons::shield)));
        icon_->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::of(this).primary.name()));
        title_->setText(QStringLiteral("Willkommen bei Lockmere"));
        text_->setText(
            QStringLiteral("Speichere dein erstes Passwort sicher und verschluesselt. Alle Daten bleiben auf "
                           "deinem Geraet."));
    }
    // The colours go into the style sheets as fixed text, so they follow a new theme when
    // applyMode runs again.
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryTextColor(this).name()));
    create_->setIcon(glyphIcon(icons::add, c.onPrimary));
    // A search without hits does not mean an empty vault, so the offer of a first entry is hidden
    // then.
    create_->setVisible(!filtersActive_);
}

// At a viewport height of 500 the box is at least 300 high. Being a minimum, it gives way to
// taller wrapped text, and the area then scrolls vertically.
void VaultListEmptyState::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The column sits centred in a box of 60 % of the available height.
    box_->setMinimumHeight(viewport()->height() * 6 / 10);
}

void VaultListEmptyState::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyMode();
    QScrollArea::changeEvent(event);
}

}  // namespace lockmere
