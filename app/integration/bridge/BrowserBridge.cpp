#include "app/integration/bridge/BrowserBridge.h"

#include <QDebug>

namespace lockmere {

BrowserBridge& BrowserBridge::instance() {
    static BrowserBridge* bridge = new BrowserBridge;  // lives as long as the process
    return *bridge;
}

QCoro::Task<void> BrowserBridge::start(VaultService&, BiometricKeyService&) {
    qDebug().noquote() << "[BrowserBridge] not started";
    co_return;
}

}  // namespace lockmere
