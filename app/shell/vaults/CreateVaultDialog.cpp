/*
 * Asks for a vault name and whether the vault is a company one, and offers both as a result that
 * stays empty until a non-blank name is submitted. The create button and the Return key lead to
 * submitCreateVaultDialog(), which stores the result and then closes through done(). The switch
 * drives only the look of its row; its value is read at submission.
 */
#include "app/shell/vaults/CreateVaultDialog.h"

#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// A private-use code point, so it needs the icon font set on the label that shows it.
constexpr char16_t kPerson = 0xe7fd;

}  // namespace

CreateVaultDialog::CreateVaultDialog(QWidget* parent) : AppDialog(parent, QStringLiteral("Neuen Tresor erstellen")) {
    auto* label = new QLabel(QStringLiteral("Tresor-Name"), this);
    label->setProperty("role", QStringLiteral("secondary"));
    setBody(label);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("vaultNameField"));
    name_->setPlaceholderText(QStringLiteral("z.B. Geschäft, Familie"));
    // Counts UTF-16 units before trimming: two leading spaces leave room for 48 more.
    name_->setMaxLength(50);
    name_->setAccessibleName(QStringLiteral("Tresor-Name"));
    setBody(name_);

    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    firmIcon_ = new QLabel(row);
    firmIcon_->setFont(AppFonts::icon(24));
    rowLayout->addWidget(firmIcon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Firmen-Tresor"), row);
    title->setFont(AppFonts::text(16));
    texts->addWidget(title);
    firmSubtitle_ = new QLabel(row);
    firmSubtitle_->setObjectName(QStringLiteral("firmVaultSubtitle"));
    firmSubtitle_->setFont(AppFonts::text(12));
    firmSubtitle_->setWordWrap(true);
    firmSubtitle_->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(withOpacity(ThemeColors::of(parent).onSurface, 0.5))));
    texts->addWidget(firmSubtitle_);
    rowLayout->addLayout(texts, 1);
    firm_ = new ToggleSwitch(row);
    firm_->setObjectName(QStringLiteral("firmVaultSwitch"));
    firm_->setAccessibleName(QStringLiteral("Firmen-Tresor"));
    rowLayout->addWidget(firm_);
    setBody(row);
    connect(firm_, &QAbstractButton::toggled, this, &CreateVaultDialog::updateFirmRow);
    // toggled fires only on a change, so the row's first text and icon need this direct call.
    updateFirmRow();

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    create_ = addAction(QStringLiteral("Erstellen"), QDialog::Accepted, ActionStyle::filled);
    create_->setObjectName(QStringLiteral("createVaultButton"));
    // "Erstellen" checks the name first instead of closing right away.
    disconnect(create_, &QPushButton::clicked, this, nullptr);
    // Must come after the disconnect, which drops every clicked connection to this dialog.
    connect(create_, &QPushButton::clicked, this, &CreateVaultDialog::submitCreateVaultDialog);
    connect(name_, &QLineEdit::returnPressed, this, &CreateVaultDialog::submitCreateVaultDialog);
    // Runs once the event loop is reached, after construction. With the field as context, the call
    // is dropped if the field is destroyed first.
    QTimer::singleShot(0, name_, [name = name_] { name->setFocus(); });
}

// Covers a dialog destroyed without done(). The field is still alive here, because child widgets
// are deleted later, by the base destructor.
CreateVaultDialog::~CreateVaultDialog() { name_->clear(); }

void CreateVaultDialog::updateFirmRow() {
    const bool firm = firm_->isChecked();
    firmSubtitle_->setText(firm ? QStringLiteral("Wird automatisch mit allen Firmenmitgliedern geteilt")
                                : QStringLiteral("Privater Tresor — nur fuer dich"));
    firmIcon_->setText(glyphText(firm ? icons::business : kPerson));
    firmIcon_->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(cssColor(firm ? ThemeColors::of(this).primary : ThemeColors::of(this).secondaryText)));
}

void CreateVaultDialog::submitCreateVaultDialog() {
    // "  Familie " gives "Familie"; a name of spaces alone becomes empty and is refused.
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        showSnackbar(parentWidget() ? parentWidget() : this, QStringLiteral("Bitte einen Namen eingeben"), 4000);
        return;
    }
    // Stored before done(), which empties the field; the result holds its own trimmed string.
    result_ = CreateVaultResult{name, firm_->isChecked()};
    done(QDialog::Accepted);
}

// QDialog's accept() and reject() both end here, so the field is emptied on either way out.
void CreateVaultDialog::done(int result) {
    name_->clear();
    AppDialog::done(result);
}

}  // namespace lockmere
