/*
 * Builds a small dialog from a status snapshot: three label and value rows, a help text that
 * depends on the registration, and an OK button. The values are turned into text once, in the
 * constructor, and nothing here updates them later. openFor() is the way to show it without having
 * to manage its lifetime.
 */
#include "app/integration/bridge/screen/BridgeStatusDialog.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

QString BridgeStatusDialog::helpText(bool registered) {
    if (registered) {
        return QStringLiteral(
            "Die Browser-Erweiterung wurde automatisch registriert.\n\nInstalliere \"Lockmere Autofill\" aus dem "
            "Chrome Web Store oder Edge Add-ons Store, um Passwörter im Browser automatisch auszufüllen.");
    }
    return QStringLiteral(
        "Die Native-Host-Datei wurde nicht gefunden. Bitte stelle sicher, dass Lockmere korrekt installiert "
        "ist.\n\nBei einer manuellen Installation:\nbrowser_extension/native_host/\n"
        "→ cmake -S . -B build && cmake --build build\n"
        "→ cmake --install build --prefix ..");
}

// `status` is read only while the constructor runs, so the caller's object may go away afterwards.
BridgeStatusDialog::BridgeStatusDialog(const BridgeStatus& status, QWidget* parent)
    : AppDialog(parent, QStringLiteral("Browser-Erweiterung")) {
    setObjectName(QStringLiteral("BridgeStatusDialog"));
    const ThemeColors& colors = ThemeColors::of(parent);

    auto* rows = new QWidget(this);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // The three arrays below are read with the same row index, so their order must match, and a
    // new row needs an entry in each of them and a higher loop limit.
    const QString values[] = {
        status.running ? QStringLiteral("Aktiv (Port %1)").arg(status.port.value_or(0))
                       : QStringLiteral("Nicht gestartet"),
        status.nativeHostRegistered ? QStringLiteral("Registriert") : QStringLiteral("Nicht registriert"),
        QString::number(status.connections),
    };
    const QString labels[] = {QStringLiteral("Bridge-Status"), QStringLiteral("Browser-Registrierung"),
                              QStringLiteral("Verbindungen")};
    const QString names[] = {QStringLiteral("bridgeState"), QStringLiteral("bridgeRegistration"),
                             QStringLiteral("bridgeConnections")};
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(labels[row], rows);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
        auto* value = new QLabel(values[row], rows);
        // The object name tells the value labels apart, for instance for findChild(); the caption
        // labels get none.
        value->setObjectName(names[row]);
        value->setFont(AppFonts::text(14, QFont::DemiBold));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
    }
    setBody(rows);

    auto* help = new QLabel(helpText(status.nativeHostRegistered), this);
    help->setObjectName(QStringLiteral("bridgeHelp"));
    // Fixed to plain text so that QLabel does not guess the format; the line breaks in the help
    // text are then shown as they are.
    help->setTextFormat(Qt::PlainText);
    // Without wrapping, the longest paragraph would set the width the label asks for.
    help->setWordWrap(true);
    help->setFont(AppFonts::text(12));
    help->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
    setBody(help);

    addAction(QStringLiteral("OK"), QDialog::Accepted);
}

// Without a context there is no window to open over, and the call does nothing.
void BridgeStatusDialog::openFor(QWidget* context, const BridgeStatus& status) {
    if (!context)
        return;
    // The parent is the top-level window, not the widget that asked, so the dialog is modal to the
    // whole window and does not go away with a short-lived child widget.
    auto* dialog = new BridgeStatusDialog(status, context->window());
    // open() returns at once, so the dialog has to live on the heap, and it deletes itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace lockmere
