/*
 * Builds a clickable card for one provider and recolours it when its selection changes. lookOf
 * supplies glyph, texts and brand colour, the constructor lays out the labels once, and applyLook
 * derives the colours from selected_ and look_.brand. The tile does not select itself: a click or
 * key press emits tapped, and the owner answers with setSelected.
 */
#include "app/sync/screens/SyncProviderTile.h"

#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace lockmere {

SyncProviderTile::Look SyncProviderTile::lookOf(SyncProvider provider, const QString& backendHost) {
    switch (provider) {
        case SyncProvider::local:
            return {syncicons::smartphone, QStringLiteral("Nur lokal"),
                    QStringLiteral("Keine Synchronisation, alle Daten bleiben auf diesem Gerät."), std::nullopt};
        case SyncProvider::tandrel:
            return {syncicons::cloudOutline, QStringLiteral("Tandrel Cloud"),
                    QStringLiteral("Synchronisation über ") + backendHost + QStringLiteral(" (Cloud-Sync)."),
                    std::nullopt};
        case SyncProvider::dropbox:
            return {syncicons::cloudOutline, QStringLiteral("Dropbox"),
                    QStringLiteral("Verschlüsselter Tresor in deinem Dropbox-Konto."), QColor(0x00, 0x61, 0xFF)};
        case SyncProvider::gdrive:
            return {syncicons::addToDrive, QStringLiteral("Google Drive"),
                    QStringLiteral("Verschlüsselter Tresor in deinem Google Drive."), QColor(0x42, 0x85, 0xF4)};
        case SyncProvider::onedrive:
            return {syncicons::cloudQueue, QStringLiteral("OneDrive"),
                    QStringLiteral("Verschlüsselter Tresor in deinem OneDrive."), QColor(0x00, 0x78, 0xD4)};
    }
    // Reached only for a provider without a case above; such a Look has a zero glyph, empty texts
    // and no brand colour.
    return {};
}

SyncProviderTile::SyncProviderTile(SyncProvider provider, Look look, QWidget* parent)
    : QFrame(parent), provider_(provider), look_(std::move(look)) {
    // applyLook uses this name as its style sheet selector, so it must be set before the first
    // applyLook call. Selecting by name also keeps the card's border off the child labels.
    setObjectName(QStringLiteral("syncTile_") + enumName(provider));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The visible texts sit in child labels, so the focusable tile itself needs a name for screen
    // readers.
    setAccessibleName(look_.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);

    square_ = new QFrame(this);
    square_->setObjectName(QStringLiteral("tileSquare"));
    square_->setFixedSize(44, 44);
    auto* squareLayout = new QVBoxLayout(square_);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    icon_ = glyphLabel(look_.icon, 24, std::nullopt, square_);
    squareLayout->addWidget(icon_);
    row->addWidget(square_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = plainLabel(look_.title, 15, this, QFont::Bold);
    // Clicks on the text go straight to the tile, which has the release handler.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title_);
    subtitle_ = plainLabel(look_.subtitle, 12, this);
    subtitle_->setProperty("role", QStringLiteral("muted"));
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(subtitle_);
    note_ = plainLabel(QString(), 12, this);
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A hidden label takes no room in the layout, so a tile without a note stays compact.
    note_->hide();
    texts->addWidget(note_);
    row->addLayout(texts, 1);

    check_ = glyphLabel(icons::checkCircle, 22, std::nullopt, this);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    applyLook();
}

void SyncProviderTile::setSelected(bool selected) {
    // The constructor has already painted the unselected look, so an unchanged value needs no new
    // style sheets.
    if (selected == selected_)
        return;
    selected_ = selected;
    applyLook();
}

void SyncProviderTile::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void SyncProviderTile::applyLook() {
    const ThemeColors& c = ThemeColors::of(nullptr);
    const QColor accent = c.primary;
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                      .arg(objectName(), cssColor(c.surface))
                      .arg(selected_ ? 2 : 1)
                      .arg(cssColor(selected_ ? accent : c.outline)));
    QColor iconColor;
    QColor squareColor;
    // Selection wins over the brand: a chosen Dropbox tile shows the accent colour, an unchosen
    // one its own blue on a 15 % tint of that blue. A tile without a brand colour falls back to a
    // muted text colour.
    if (selected_) {
        iconColor = accent;
        squareColor = withOpacity(accent, 0.15);
    } else if (look_.brand) {
        iconColor = *look_.brand;
        squareColor = withOpacity(*look_.brand, 0.15);
    } else {
        iconColor = withOpacity(c.onSurface, 0.60);
        squareColor = withOpacity(c.onSurface, 0.08);
    }
    square_->setStyleSheet(QStringLiteral("#tileSquare { background: %1; border: none; border-radius: 10px; }")
                               .arg(cssColor(squareColor)));
    setLabelColor(icon_, iconColor);
    setLabelColor(title_, selected_ ? accent : c.onSurface);
    setLabelColor(note_, c.secondaryText);
    setLabelColor(check_, accent);
    check_->setVisible(selected_);
}

void SyncProviderTile::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the tile cancels the tap, as with an ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(provider_);
    QFrame::mouseReleaseEvent(event);
}

void SyncProviderTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped(provider_);
        // The base class is skipped so that the key counts as handled; otherwise it would travel
        // on to the parents, where Space could scroll the page.
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace lockmere
