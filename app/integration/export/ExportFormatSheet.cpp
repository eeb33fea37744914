/*
 * Lets the user pick one of two export formats in a bottom sheet, then runs the matching export. A
 * clicked row only closes the sheet with a number; the static `run` waits for that number and
 * starts the export afterwards, so the sheet itself knows nothing of vaults or files.
 */
#include "app/integration/export/ExportFormatSheet.h"

#include "app/core/vault/ports/IntegrationVault.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/dialogs/OptionSheetRow.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/SheetHeader.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lockmere {

namespace {
constexpr char16_t kDocumentGlyph = 0xe873;
}  // namespace

ExportFormatSheet::ExportFormatSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExportFormatSheet"));
    encrypted_ = new OptionSheetRow(icons::lock, QStringLiteral("Verschlüsselt (.vault)"),
                                    QStringLiteral("Empfohlen — nur mit Master-Passwort lesbar"), false, std::nullopt);
    csv_ = new OptionSheetRow(kDocumentGlyph, QStringLiteral("Klartext-CSV (Bitwarden-Format)"),
                              QStringLiteral("Für Migration — Passwörter im Klartext!"), false, std::nullopt);
    // The plain-text choice carries its symbol in the error colour (the row's first label).
    if (auto* symbol = csv_->findChild<QLabel*>())
        symbol->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::of(this).error.name()));
    connect(encrypted_, &QAbstractButton::clicked, this, [this] { BottomSheet::closeFrom(this, Choice::encrypted); });
    connect(csv_, &QAbstractButton::clicked, this, [this] { BottomSheet::closeFrom(this, Choice::csv); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SheetHeader(QStringLiteral("Tresor exportieren"), {encrypted_, csv_}, this));
}

QCoro::Task<void> ExportFormatSheet::run(QWidget* context, IntegrationVault* vaultService, ExportDialogs dialogs) {
    // The context widget can be destroyed while this coroutine waits for the sheet; the QPointer
    // then turns null, where a raw pointer would dangle.
    QPointer<QWidget> self(context);
    VaultRef<IntegrationVault> vault(vaultService);
    QCoro::Task<QVariant> showing = showBottomSheet(context, new ExportFormatSheet);
    const QVariant choice = co_await std::move(showing);
    // An invalid variant means the sheet closed without a choice. It must be tested before
    // toInt(), which gives 0 for it, the same number as Choice::encrypted: a dismissed sheet would
    // otherwise start the encrypted export.
    if (!choice.isValid() || !self)
        co_return;
    if (choice.toInt() == Choice::encrypted) {
        // `dialogs` is moved in both branches, which is fine as only one of them runs; it must not
        // be used after this.
        QCoro::Task<void> exporting = _exportEncryptedBackup(self, vault, std::move(dialogs));
        co_await std::move(exporting);
    } else {
        QCoro::Task<void> exporting = _exportCsv(self, vault, std::move(dialogs));
        co_await std::move(exporting);
    }
}

}  // namespace lockmere
