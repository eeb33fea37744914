/*
 * Draws one vault as a row with a check box, name, padlock, status line and options menu, and
 * turns input into the callbacks it was given. The state is fixed at construction: the tile
 * changes nothing about the vault itself, and a new state means a new tile. Only hover and theme
 * colours change during its life. A callback may be left empty and is tested before it is called.
 */
#include "app/shell/vaults/VaultManagerTile.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lockmere {

VaultManagerTile::VaultManagerTile(const VaultRecord& record, const VaultTileState& state, Actions actions,
                                   QWidget* parent)
    : QWidget(parent), record_(record), state_(state), actions_(std::move(actions)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (!state_.current)
        setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 4, 8);
    layout->setSpacing(8);

    visible_ = new QCheckBox(this);
    visible_->setChecked(state_.visible);
    // Only an unlocked vault can be shown or hidden in the list.
    visible_->setEnabled(state_.unlocked);
    visible_->setAccessibleName(QStringLiteral("In Tresor-Liste anzeigen"));
    // clicked is emitted for user action and not by setChecked(), so setting the state in code
    // cannot trigger the callback.
    connect(visible_, &QCheckBox::clicked, this, [this](bool checked) {
        if (actions_.visibilityChanged)
            actions_.visibilityChanged(checked);
    });
    layout->addWidget(visible_);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    // The company mark wins: a vault that is both a company vault and shared gets the business
    // glyph.
    const char16_t glyph = record_.isFirmVault ? icons::business : record_.isShared ? icons::group : icons::folder;
    icon_ = new QLabel(glyphText(glyph), this);
    icon_->setFont(AppFonts::icon(20));
    titleLine->addWidget(icon_);
    name_ = new QLabel(record_.name, this);
    // Names are free text, so anything that looks like markup is shown as typed.
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(AppFonts::text(16, state_.current ? QFont::Bold : QFont::Normal));
    name_->setMinimumWidth(0);
    // Ignoring the size hint keeps a long name from widening the tile; it gets the space left over
    // beside the icon and padlock.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLine->addWidget(name_, 1);
    padlock_ = new QLabel(glyphText(state_.unlocked ? icons::lockOpen : icons::lock), this);
    padlock_->setFont(AppFonts::icon(16));
    titleLine->addWidget(padlock_);
    column->addLayout(titleLine);

    status_ = new QLabel(vaultTileSubtitle(state_), this);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    if (vaultTileShowsError(state_)) {
        status_->setFont(AppFonts::text(12));
        status_->setProperty("role", QStringLiteral("error"));
    } else {
        status_->setFont(AppFonts::text(13));
        status_->setProperty("role", QStringLiteral("secondary"));
    }
    column->addWidget(status_);
    layout->addLayout(column, 1);

    menuButton_ = new IconActionButton(icons::moreVert, QStringLiteral("Optionen"), [this] {
        // Built anew for each opening and deleted on closing, so menus do not pile up under the
        // tile. popup() returns at once, and the choice arrives later through the action.
        QMenu* menu = buildMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    layout->addWidget(menuButton_);

    // Lets the mouse through to the tile, so a click on the name or status selects the vault like
    // one on the background.
    for (QLabel* label : {icon_, name_, padlock_, status_})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyColors();
}

QMenu* VaultManagerTile::buildMenu() {
    auto* menu = new QMenu(this);
    for (const VaultTileMenuItem& item : menuItems()) {
        const QString key = item.key;
        menu->addAction(item.label, this, [this, key] { onVaultTileMenu(key); });
    }
    return menu;
}

// Maps the item's key to its callback, so "delete" runs actions_.remove. An unknown key gives null
// and does nothing.
void VaultManagerTile::onVaultTileMenu(const QString& key) {
    const std::function<void()>* action = key == QLatin1String("rename")   ? &actions_.rename
                                          : key == QLatin1String("delete") ? &actions_.remove
                                          : key == QLatin1String("share")  ? &actions_.share
                                                                           : nullptr;
    if (action && *action)
        (*action)();
}

void VaultManagerTile::mouseReleaseEvent(QMouseEvent* event) {
    // Selects on release and only inside the tile, so dragging off it before letting go cancels.
    // The current vault cannot be selected again.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !state_.current &&
        actions_.select) {
        actions_.select();
        // Returns without touching the tile again, as the callback may close the sheet around it.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Lays a faint wash of 4 % over the row under the pointer; the current vault gets none, as a click
// on it selects nothing.
void VaultManagerTile::paintEvent(QPaintEvent*) {
    if (!hovered_ || state_.current)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(ThemeColors::of(this).onSurface, 0.04));
}

void VaultManagerTile::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void VaultManagerTile::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

// The label style sheets hold fixed colour values, so they are written again when the palette or
// style changes. Those sheets are set on the labels and not on the tile, so this does not call
// itself.
void VaultManagerTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
    QWidget::changeEvent(event);
}

void VaultManagerTile::applyColors() {
    const ThemeColors& c = ThemeColors::of(this);
    // The check box is the application style's (accent fill with a tick).
    const QColor iconColor = state_.current ? c.primary : withOpacity(c.onSurface, 0.5);
    icon_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(iconColor)));
    name_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(state_.current ? c.primary : c.onSurface)));
    const QColor lockColor = state_.unlocked ? c.primary : withOpacity(c.onSurface, 0.3);
    padlock_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(lockColor)));
    // Other status texts get no sheet here and keep the look of their "secondary" role.
    if (vaultTileShowsError(state_))
        status_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).error)));
}

}  // namespace lockmere
