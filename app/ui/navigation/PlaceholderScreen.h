#pragma once

#include "app/ui/navigation/Page.h"

namespace lockmere {

// Stands in for a screen that this build does not have yet: its title in the app bar and a
// short note in the middle.
class PlaceholderScreen : public Page {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& name, const QString& title, char16_t icon, QWidget* parent = nullptr);

    // The screen it stands in for ("SetupWizard", "UnlockScreen", ...).
    QString screenName() const { return name_; }

private:
    QString name_;
};

}  // namespace lockmere
