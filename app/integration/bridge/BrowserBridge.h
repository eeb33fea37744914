#pragma once

#include <QObject>

#include <qcorotask.h>

namespace lockmere {

class BiometricKeyService;
class VaultService;

// The browser-extension bridge. This build has no server: `start` only notes that the
// bridge is not running, which is what its status shows.
class BrowserBridge : public QObject {
    Q_OBJECT
public:
    static BrowserBridge& instance();

    QCoro::Task<void> start(VaultService& vaultService, BiometricKeyService& biometricKeyService);
    bool isRunning() const { return false; }

private:
    BrowserBridge() = default;
};

}  // namespace lockmere
