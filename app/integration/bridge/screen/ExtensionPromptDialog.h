#pragma once

#include "app/ui/dialogs/AppDialog.h"

namespace lockmere {

// "Browser-Erweiterung verfügbar": offers the browser extension. "Nicht mehr anzeigen" and
// "Jetzt installieren" (which also opens the store page) end the offer for good, "Später"
// puts it off for 7 days; closing it any other way writes nothing.
class ExtensionPromptDialog : public AppDialog {
    Q_OBJECT
public:
    explicit ExtensionPromptDialog(QWidget* parent);

    QPushButton* neverButton() const { return never_; }
    QPushButton* laterButton() const { return later_; }
    QPushButton* installButton() const { return install_; }

private:
    QPushButton* never_;
    QPushButton* later_;
    QPushButton* install_;
};

}  // namespace lockmere
