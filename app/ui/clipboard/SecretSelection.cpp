#include "app/ui/clipboard/SecretSelection.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

namespace lockmere {

namespace {

const char* const kSecretProperty = "lockmereSecretSelection";

struct SecretSelectionState {
    std::optional<SecretSelection::Port> port;  // none: the system clipboard
    bool connected = false;
    bool restoring = false;
    // The last selection this program made from a field that is not secret, to put back.
    std::optional<QString> ownBefore;
};

SecretSelectionState& secretSelectionState() {
    static SecretSelectionState guard;
    return guard;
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
    SecretSelectionState& guard = secretSelectionState();
    if (guard.connected || !qApp)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    guard.connected = true;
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

void SecretSelection::setPortForTesting(std::optional<Port> port) {
    secretSelectionState().port = std::move(port);
    secretSelectionState().ownBefore.reset();
}

void SecretSelection::selectionChanged() {
    SecretSelectionState& guard = secretSelectionState();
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
