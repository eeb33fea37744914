/*
 * Shows the vaults as a list of tiles and runs the actions started from them. Each tile gets
 * callbacks that lead back into the sheet; an action calls the vault operations, and refresh()
 * then throws the list away and builds a new one from their current answers. Creating, renaming,
 * deleting and switching are coroutines, during whose waits the sheet, the dialogs or the vault
 * operations can disappear. They therefore hold guarded pointers and check them after a wait
 * before touching members. Switching and sharing close the sheet first and go on through the
 * navigator.
 */
#include "app/shell/vaults/VaultManagerSheet.h"

#include "app/core/async/Detached.h"
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/ShellLog.h"
#include "app/shell/frame/AppRoutes.h"
#include "app/shell/vaults/BiometricKeyUpdate.h"
#include "app/shell/vaults/CreateVaultDialog.h"
#include "app/shell/vaults/RenameVaultDialog.h"
#include "app/shell/vaults/VaultManagerTile.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageScrollArea.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kManagerMessageMs = 4000;
constexpr char16_t kFolderOff = 0xe2c8;  // folder with a line through it

}  // namespace

VaultManagerSheet::VaultManagerSheet(VaultOperations& vaults, Navigator* navigator, QWidget* parent)
    : QWidget(parent), vaults_(&vaults), navigator_(navigator) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    handle_ = new QWidget(this);
    handle_->setCursor(Qt::SizeVerCursor);
    handle_->setFixedHeight(16);
    auto* handleLayout = new QHBoxLayout(handle_);
    handleLayout->setContentsMargins(0, 4, 0, 4);
    auto* bar = new QFrame(handle_);
    bar->setObjectName(QStringLiteral("sheetHandle"));
    bar->setFixedSize(36, 4);
    handleLayout->addWidget(bar, 0, Qt::AlignHCenter);
    // The handle is a plain widget, so its mouse events are taken in eventFilter() to drag the
    // sheet.
    handle_->installEventFilter(this);
    layout->addWidget(handle_);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 4, 12, 8);
    auto* title = new QLabel(QStringLiteral("Tresore verwalten"), this);
    title->setFont(AppFonts::text(18, QFont::DemiBold));
    header->addWidget(title, 1);
    headerCreate_ = new QPushButton(glyphIcon(icons::add, ThemeColors::of(nullptr).primary),
                                    QStringLiteral("Neuen Tresor erstellen"), this);
    headerCreate_->setProperty("variant", QStringLiteral("text"));
    headerCreate_->setCursor(Qt::PointingHandCursor);
    // A click slot cannot await, so the coroutine is run detached under a name.
    connect(headerCreate_, &QPushButton::clicked, this,
            [this] { runDetached(submitCreateVault(), QStringLiteral("submitCreateVault")); });
    header->addWidget(headerCreate_);
    layout->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);

    scroll_ = newPageScrollArea(this);
    auto* content = new QWidget;
    // The layout is installed before setWidget(), as QScrollArea requires. refresh() later swaps
    // the list inside body_, so the scroll area itself stays.
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 4, 0, 12);
    body_->setSpacing(0);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);
    // Fills the list for the first time; this needs body_, so it comes last.
    refresh();
}

// The height is a share of the surrounding window: in one 900 pixels high, a fraction of 0.5 gives
// 450. While the sheet is itself the window, its own height would feed back into the hint, so 800
// is used and gives 400.
QSize VaultManagerSheet::sizeHint() const {
    const QWidget* host = window();
    const int height = host && host != this ? host->height() : 800;
    return {480, static_cast<int>(height * fraction_)};
}

// Clamps to the allowed range, so 0.95 becomes 0.8 and 0.1 becomes 0.3. The parent is told as
// well, because it must lay itself out again for the new size hint to take effect.
void VaultManagerSheet::setHeightFraction(double fraction) {
    fraction_ = qBound(kMinFraction, fraction, kMaxFraction);
    updateGeometry();
    if (parentWidget())
        parentWidget()->updateGeometry();
}

// Turns a press, move and release on the handle into a new height fraction. Handled events return
// true and go no further; everything else takes the default path.
bool VaultManagerSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == handle_) {
        const QWidget* host = window();
        // At least 1, since the drag distance is divided by it.
        const int height = host ? qMax(1, host->height()) : 800;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                dragging_ = true;
                // Global coordinates, because the handle moves with the sheet while it is dragged
                // and local ones would shift under the pointer.
                dragStartY_ = qRound(mouse->globalPosition().y());
                dragStartFraction_ = fraction_;
                return true;
            }
            case QEvent::MouseMove:
                if (dragging_) {
                    auto* mouse = static_cast<QMouseEvent*>(event);
                    // Measured from the press and not from the last move, so rounding does not add
                    // up and the sheet follows again after passing a limit. Upwards is positive:
                    // from y 600 to 480 in a window of 800 gives 120 / 800 = 0.15, so 0.5 becomes
                    // 0.65.
                    const int moved = dragStartY_ - qRound(mouse->globalPosition().y());
                    setHeightFraction(dragStartFraction_ + double(moved) / height);
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the whole list instead of updating tiles, so tile pointers obtained earlier must not be
// kept across a call.
void VaultManagerSheet::refresh() {
    if (list_) {
        // The call can come from a callback of a tile in this very list, such as its check box, so
        // deletion waits for the event loop. Hiding takes the old list out of the layout until
        // then.
        list_->hide();
        list_->deleteLater();
        list_ = nullptr;
    }
    // Both live inside the old list and would dangle; buildEmptyState() sets the button again if
    // there are no vaults.
    empty_ = nullptr;
    emptyCreate_ = nullptr;
    // Without the vault operations the sheet stays empty, and tiles() copes with the missing list.
    if (!vaults_)
        return;
    const QList<VaultRecord> records = vaults_->vaultRecords();
    const std::optional<VaultRecord> current = vaults_->currentRecord();
    const QMap<QString, QString> errors = vaults_->backgroundUnlockErrors();

    list_ = new QWidget;
    auto* layout = new QVBoxLayout(list_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (records.isEmpty()) {
        empty_ = buildEmptyState();
        layout->addWidget(empty_, 1);
    } else {
        for (const VaultRecord& record : records) {
            // With no current vault, no tile is marked as current.
            const bool isCurrent = current && current->id == record.id;
            std::optional<QString> error;
            if (auto it = errors.find(record.id); it != errors.end())
                error = *it;
            const VaultTileState state =
                VaultTileState::of(record, isCurrent, vaults_->isVaultUnlocked(record.id),
                                   vaults_->isVaultVisible(record.id), static_cast<int>(records.size()), error);
            VaultManagerTile::Actions actions;
            const QString id = record.id;
            actions.visibilityChanged = [this, id](bool visible) { changeVisibility(id, visible); };
            // The callbacks capture the record by value: the loop's reference ends with this call,
            // but the tile can call them much later.
            actions.rename = [this, record] {
                runDetached(promptRenameVault(record), QStringLiteral("promptRenameVault"));
            };
            actions.remove = [this, record] {
                runDetached(confirmDeleteVaultDialog(record), QStringLiteral("confirmDeleteVaultDialog"));
            };
            actions.share = [this] { shareCurrentVault(); };
            actions.select = [this, record] {
                runDetached(switchVaultAndReturn(record), QStringLiteral("switchVaultAndReturn"));
            };
            layout->addWidget(new VaultManagerTile(record, state, std::move(actions), list_));
        }
        // Takes up the spare height, so a few tiles stay at the top instead of spreading out.
        layout->addStretch(1);
    }
    body_->addWidget(list_, 1);
}

// Also sets emptyCreate_. The box has no parent yet; the caller's layout gives it one.
QWidget* VaultManagerSheet::buildEmptyState() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* glyph = new QLabel(glyphText(kFolderOff), box);
    glyph->setFont(AppFonts::icon(64));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setProperty("role", QStringLiteral("muted"));
    layout->addWidget(glyph);
    auto* title = new QLabel(QStringLiteral("Noch keine Tresore"), box);
    title->setFont(AppFonts::text(18, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral("Lege deinen ersten Tresor an, um Passwoerter und Notizen sicher zu speichern."), box);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(text);
    const ThemeColors& colors = ThemeColors::of(this);
    emptyCreate_ =
        new QPushButton(glyphIcon(icons::add, colors.onPrimary), QStringLiteral("Neuen Tresor anlegen"), box);
    emptyCreate_->setCursor(Qt::PointingHandCursor);
    emptyCreate_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                    .arg(cssColor(colors.primary), cssColor(colors.onPrimary)));
    connect(emptyCreate_, &QPushButton::clicked, this,
            [this] { runDetached(submitCreateVault(), QStringLiteral("submitCreateVault")); });
    layout->addWidget(emptyCreate_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// Searches only the present list, so tiles of an earlier one that still await deletion are not
// found.
QList<VaultManagerTile*> VaultManagerSheet::tiles() const {
    return list_ ? list_->findChildren<VaultManagerTile*>() : QList<VaultManagerTile*>();
}

// Null when no tile shows this vault, for example after its deletion and a refresh.
VaultManagerTile* VaultManagerSheet::tileFor(const QString& vaultId) const {
    for (VaultManagerTile* tile : tiles())
        if (tile->record().id == vaultId)
            return tile;
    return nullptr;
}

void VaultManagerSheet::closeSheet() { BottomSheet::closeFrom(this); }

void VaultManagerSheet::changeVisibility(const QString& vaultId, bool visible) {
    if (!vaults_)
        return;
    try {
        vaults_->setVaultVisible(vaultId, visible);
    } catch (...) {
        // Reported here: the checkbox would otherwise just flip back without a word.
        const std::exception_ptr error = std::current_exception();
        logFailure(lcShell(), QStringLiteral("setVaultVisible"), error);
        showSnackbar(this, shellFailureText(ShellAction::vaultVisibility, error), kManagerMessageMs);
    }
    // Runs after a failure too: the click has already flipped the check box, and the rebuilt tile
    // shows the state that really holds.
    refresh();
}

// Opens the sharing page without passing a vault along. The navigator is copied before closing, so
// no member of the sheet is read afterwards.
void VaultManagerSheet::shareCurrentVault() {
    QPointer<Navigator> navigator = navigator_;
    closeSheet();
    if (navigator)
        navigator->pushNamed(routes::sharing);
}

// Closes the sheet before the switch, so everything needed later is held in locals. A failed
// switch leaves the page as it is and reports on the navigator, since the sheet can no longer
// carry the message.
QCoro::Task<void> VaultManagerSheet::switchVaultAndReturn(VaultRecord record) {
    QPointer<VaultOperations> vaults = vaults_;
    QPointer<Navigator> navigator = navigator_;
    closeSheet();
    if (!vaults)
        co_return;
    std::exception_ptr failure;
    try {
        co_await vaults->switchVault(record);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure(lcShell(), QStringLiteral("switchVault"), failure);
        if (navigator)
            showSnackbar(navigator, shellFailureText(ShellAction::vaultSwitch, failure), kManagerMessageMs);
        co_return;
    }
    // The navigator outlives the sheet: the new vault's home shell is shown in every case,
    // not only while the sheet's closing is still under way.
    if (navigator)
        navigator->resetToNamed(routes::home);
}

// Asks for name and kind, creates the vault, then adds its key to the biometric store if that is
// in use. Ends silently when the dialog is cancelled or the sheet is gone.
QCoro::Task<void> VaultManagerSheet::submitCreateVault() {
    QPointer<VaultManagerSheet> self(this);
    // Deleted here, not on close: its result is read after the wait.
    QPointer<CreateVaultDialog> guard(new CreateVaultDialog(this));
    const int code = co_await openDialog(guard);
    std::optional<CreateVaultResult> result;
    // The guard is null if the dialog was destroyed during the wait, for instance together with
    // the sheet, its parent. The result is copied out before the dialog is deleted; deleting a
    // null guard does nothing.
    if (guard && code == QDialog::Accepted)
        result = guard->result();
    delete guard;
    if (!result || !self || !vaults_)
        co_return;

    try {
        // Checked before anything is created, so a company vault is not begun on a signed-out
        // device.
        if (result->firm && !vaults_->isOwnCloudSignedIn()) {
            showSnackbar(this, firmVaultNeedsCloudText(), kManagerMessageMs);
            co_return;
        }
        // A local guard, because after the waits below the sheet may be gone and vaults_ with it.
        QPointer<VaultOperations> vaults = vaults_;
        co_await vaults->createVault(result->name, result->firm);

        // Biometric unlock should cover the new vault too; a failure here is not the user's.
        try {
            // From here on the vault exists. The inner try keeps a biometric failure away from the
            // outer handler, which would report that creating the vault failed.
            const bool enabled = co_await BiometricKeyService::isEnabled();
            if (enabled && vaults) {
                // A named local in the coroutine's frame, so the map stays alive for the whole
                // wait.
                VaultOperations::KeyMap keys = vaults->unlockedVaultKeys();
                co_await mergeBiometricKeys(keys);
            }
        } catch (...) {
            logFailure(lcShell(), QStringLiteral("Storing the biometric key of the new vault"),
                       std::current_exception());
        }

        // The vault stays created even if the sheet is gone; only the display is skipped.
        if (!self)
            co_return;
        refresh();
        showSnackbar(this, vaultCreatedMessage(result->name, result->firm), kManagerMessageMs);
    } catch (...) {
        if (self)
            showSnackbar(this, shellFailureText(ShellAction::vaultCreate, std::current_exception()), kManagerMessageMs);
    }
}

// Takes the record by value, since the tile that started the action can be rebuilt during the
// waits. The renamed tile is the only sign of success; a failure shows a message.
QCoro::Task<void> VaultManagerSheet::promptRenameVault(VaultRecord record) {
    QPointer<VaultManagerSheet> self(this);
    QPointer<RenameVaultDialog> guard(new RenameVaultDialog(this, record.name));
    const int code = co_await openDialog(guard);
    std::optional<QString> name;
    if (guard && code == QDialog::Accepted)
        name = guard->result();
    delete guard;
    if (!name || !self || !vaults_)
        co_return;
    try {
        QPointer<VaultOperations> vaults = vaults_;
        // The typed text goes on unchanged; an exception thrown for a rejected name ends up in the
        // handler below.
        co_await vaults->renameVault(record.id, *name);
        if (self)
            refresh();
    } catch (...) {
        if (self)
            showSnackbar(this, shellFailureText(ShellAction::vaultRename, std::current_exception()), kManagerMessageMs);
    }
}

QCoro::Task<void> VaultManagerSheet::confirmDeleteVaultDialog(VaultRecord record) {
    QPointer<VaultManagerSheet> self(this);
    auto* dialog = new AppDialog(this, QStringLiteral("Tresor löschen?"));
    // Only the exit code is needed here, so unlike the create and rename dialogs this one may
    // delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(deleteVaultQuestion(record.name));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Löschen"), QDialog::Accepted, AppDialog::ActionStyle::destructive);
    const int code = co_await openDialog(dialog);
    // Anything but an explicit confirmation counts as a no, and self is tested before vaults_
    // because that is a member of the sheet.
    if (code != QDialog::Accepted || !self || !vaults_)
        co_return;
    try {
        QPointer<VaultOperations> vaults = vaults_;
        co_await vaults->deleteVault(record.id);
        if (!self)
            co_return;
        refresh();
        // The name comes from the coroutine's own copy of the record, as the vault is no longer
        // there to ask.
        showSnackbar(this, vaultDeletedMessage(record.name), kManagerMessageMs);
    } catch (...) {
        if (self)
            showSnackbar(this, shellFailureText(ShellAction::vaultDelete, std::current_exception()), kManagerMessageMs);
    }
}

// The navigator is looked up from `context`, because the new sheet has no parent yet and so no
// place in the window to search from.
BottomSheet* showVaultManagerSheet(QWidget* context, VaultOperations& vaults) {
    auto* sheet = new VaultManagerSheet(vaults, Navigator::of(context));
    return BottomSheet::open(context, sheet);
}

}  // namespace lockmere
