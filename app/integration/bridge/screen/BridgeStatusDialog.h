#pragma once

#include "app/integration/bridge/screen/BridgeStatus.h"
#include "app/ui/dialogs/AppDialog.h"

namespace lockmere {

// "Browser-Erweiterung": the bridge's status, the browser registration and the open
// connections as they were when the dialog opened, with a help text; "OK" closes it.
class BridgeStatusDialog : public AppDialog {
    Q_OBJECT
public:
    BridgeStatusDialog(const BridgeStatus& status, QWidget* parent);

    // The help text below the rows, by whether the native host was registered.
    static QString helpText(bool registered);

    // Opens the dialog over `context` with the bridge's state of this moment.
    static void openFor(QWidget* context, const BridgeStatus& status);
};

}  // namespace lockmere
