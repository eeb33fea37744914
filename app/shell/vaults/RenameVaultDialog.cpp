/*
 * Asks for a vault's new name and hands it over through result_: the button and the Return key
 * share one submit step, which stores the text before done() empties the field.
 */
#include "app/shell/vaults/RenameVaultDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace lockmere {

RenameVaultDialog::RenameVaultDialog(QWidget* parent, const QString& currentName)
    : AppDialog(parent, QStringLiteral("Tresor umbenennen")) {
    auto* label = new QLabel(QStringLiteral("Neuer Name"), this);
    label->setProperty("role", QStringLiteral("secondary"));
    setBody(label);
    name_ = new QLineEdit(this);
    name_->setMaxLength(50);
    name_->setText(currentName);
    name_->setAccessibleName(QStringLiteral("Neuer Name"));
    setBody(name_);

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    rename_ = addAction(QStringLiteral("Umbenennen"), QDialog::Accepted, ActionStyle::filled);
    // Drops whatever addAction connected from this click to the dialog: a slot that closed it
    // first would empty the field before the text is read.
    disconnect(rename_, &QPushButton::clicked, this, nullptr);
    connect(rename_, &QPushButton::clicked, this, &RenameVaultDialog::submitRenameVaultDialog);
    connect(name_, &QLineEdit::returnPressed, this, &RenameVaultDialog::submitRenameVaultDialog);
    // Focus waits for the next turn of the event loop; with the field as context, the call is
    // dropped if the field is gone by then.
    QTimer::singleShot(0, name_, [name = name_] { name->setFocus(); });
}

RenameVaultDialog::~RenameVaultDialog() { name_->clear(); }

void RenameVaultDialog::submitRenameVaultDialog() {
    result_ = name_->text();
    done(QDialog::Accepted);
}

void RenameVaultDialog::done(int result) {
    name_->clear();
    AppDialog::done(result);
}

}  // namespace lockmere
