#include "app/shell/frame/LockReset.h"

#include "app/core/vault/VaultService.h"
#include "app/shell/home/HomeShell.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/navigation/Navigator.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>

namespace lockmere {

namespace {

// Empties every text a widget tree shows or holds for editing, undo history included. Signals
// are blocked: the screens are on their way out and must not react (mark themselves changed,
// search, validate) to the emptying.
void wipeTexts(QWidget* tree) {
    if (!tree)
        return;
    for (auto* edit : tree->findChildren<QLineEdit*>()) {
        const QSignalBlocker blocker(edit);
        edit->setText(QString());  // unlike clear(), also drops the undo history
    }
    for (auto* edit : tree->findChildren<QPlainTextEdit*>()) {
        const QSignalBlocker blocker(edit);
        edit->clear();
    }
    for (auto* edit : tree->findChildren<QTextEdit*>()) {
        const QSignalBlocker blocker(edit);
        edit->clear();
    }
    for (auto* label : tree->findChildren<QLabel*>()) {
        const QSignalBlocker blocker(label);
        label->clear();
    }
}

}  // namespace

LockReset::LockReset(VaultService& vault, QWidget* root, Navigator* navigator, QObject* parent)
    : QObject(parent), vault_(&vault), root_(root), navigator_(navigator), open_(vault.isUnlockedWithData()) {
    connect(&vault, &VaultService::changed, this, &LockReset::onVaultChanged);
}

void LockReset::onVaultChanged() {
    if (!vault_)
        return;
    if (vault_->isUnlockedWithData()) {
        open_ = true;
        return;
    }
    // A vault switch passes through loading with the home shell still up; only the state the
    // switch ends in tells whether it locked.
    if (!open_ || vault_->state() == VaultState::loading)
        return;
    open_ = false;
    reset();
}

void LockReset::reset() {
    // Pop-up menus and completers first: they grab the input while they are open.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }

    QList<QPointer<QDialog>> dialogs;
    if (root_) {
        for (QDialog* dialog : root_->findChildren<QDialog*>()) {
            if (dialog->isVisible())
                dialogs.append(dialog);
        }
    }
    // Dialogs opened without a parent inside the root view.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && !dialog->parentWidget())
            dialogs.append(dialog);
    }
    QList<QPointer<BottomSheet>> sheets;
    if (root_) {
        for (BottomSheet* sheet : root_->findChildren<BottomSheet*>())
            sheets.append(sheet);
        for (HomeShell* shell : root_->findChildren<HomeShell*>())
            wipeTexts(shell);
    }

    for (const QPointer<QDialog>& dialog : dialogs)
        wipeTexts(dialog);
    for (const QPointer<BottomSheet>& sheet : sheets)
        wipeTexts(sheet);
    if (navigator_) {
        for (int i = 1; i < navigator_->depth(); ++i)
            wipeTexts(navigator_->pageAt(i));
    }

    // Innermost first, so that a dialog opened from another one closes before its parent.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        if (*it && (*it)->isVisible())
            (*it)->done(QDialog::Rejected);
    }
    for (const QPointer<BottomSheet>& sheet : sheets) {
        if (sheet)
            sheet->close();
    }
    if (navigator_)
        navigator_->popToFirst();
}

}  // namespace lockmere
