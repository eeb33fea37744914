#pragma once

#include <QString>

#include <optional>

namespace lockmere {

class BrowserBridge;

// What the settings show of the bridge, taken at one moment.
struct BridgeStatus {
    bool running = false;
    std::optional<quint16> port;
    bool nativeHostRegistered = false;
    qsizetype connections = 0;

    static BridgeStatus of(const BrowserBridge& bridge);

    // The settings row's subtitle: "Nicht gestartet", or "Aktiv • Browser registriert • 1
    // Verbindung" (the host part "NMH nicht gefunden" when it is not registered; "Verbindungen"
    // for any number but 1).
    QString statusLine() const;
};

}  // namespace lockmere
