/*
 * Copies the bridge's running state, port, registration and connection count into a plain value,
 * and words it as a single German line.
 */
#include "app/integration/bridge/screen/BridgeStatus.h"

#include "app/integration/bridge/BrowserBridge.h"

namespace lockmere {

BridgeStatus BridgeStatus::of(const BrowserBridge& bridge) {
    return BridgeStatus{bridge.isRunning(), bridge.port(), bridge.nativeHostRegistered(), bridge.connectionCount()};
}

QString BridgeStatus::statusLine() const {
    // When the bridge is not running, the registration and the connection count are left out; 0
    // connections while running reads "0 Verbindungen".
    if (!running)
        return QStringLiteral("Nicht gestartet");
    return QStringLiteral("Aktiv • ") +
           (nativeHostRegistered ? QStringLiteral("Browser registriert") : QStringLiteral("NMH nicht gefunden")) +
           QStringLiteral(" • ") + QString::number(connections) + QStringLiteral(" Verbindung") +
           (connections == 1 ? QString() : QStringLiteral("en"));
}

}  // namespace lockmere
