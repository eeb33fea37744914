#include "app/ui/clipboard/SecretSelection.h"

#include "app/platform/Environment.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

namespace lockmere {

namespace {

const char* const kSecretProperty = "lockmereSecretSelection";

SecretSelection::State& secretSelectionState() { return Environment::current().part<SecretSelection::State>(); }

// The system clipboard's signal is connected once for the process.
bool& selectionGuardConnected() {
    static bool connected = false;
    return connected;
}

SecretSelection::Port systemSelectionPort() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return {
        .owned = [clipboard] { return clipboard->supportsSelection() && clipboard->ownsSelection(); },
        .text = [clipboard] { return clipboard->text(QClipboard::Selection); },
        .setText = [clipboard](const QString& text) { clipboard->setText(text, QClipboard::Selection); },
        .clear = [clipboard] { clipboard->clear(QClipboard::Selection); },
    };
}

void connectSelectionGuardOnce() {
    bool& connected = selectionGuardConnected();
    if (connected || !qApp)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    connected = true;
    // Direct: the field's copy emits this inside its own event handler, and the text must be
    // gone before that handler returns to the event loop.
    QObject::connect(
        clipboard, &QClipboard::selectionChanged, clipboard, [] { SecretSelection::selectionChanged(); },
        Qt::DirectConnection);
}

}  // namespace

void SecretSelection::protect(QWidget* field) {
    if (!field)
        return;
    field->setProperty(kSecretProperty, true);
    connectSelectionGuardOnce();
}

bool SecretSelection::isProtected(const QWidget* widget) {
    return widget && widget->property(kSecretProperty).toBool();
}

void SecretSelection::selectionChanged() {
    SecretSelection::State& guard = secretSelectionState();
    if (guard.restoring)
        return;  // the guard's own change
    const Port port = guard.port ? *guard.port : systemSelectionPort();
    if (!port.owned()) {
        guard.ownBefore.reset();  // another program holds it now
        return;
    }
    if (!isProtected(QApplication::focusWidget())) {
        guard.ownBefore = port.text();
        return;
    }
    guard.restoring = true;
    if (guard.ownBefore)
        port.setText(*guard.ownBefore);
    else
        port.clear();
    guard.restoring = false;
}

}  // namespace lockmere
