/*
 * Decides by elimination whether a screen is on show: null fails at once, then the gate may reject
 * it, and a navigator, if found, has the last word.
 */
#include "app/shell/unlock/ScreenPresence.h"

#include "app/shell/frame/StartGate.h"
#include "app/ui/navigation/Navigator.h"

#include <QWidget>

namespace lockmere {

bool isScreenStillShown(const QWidget* screen) {
    if (!screen)
        return false;
    if (const StartGate* gate = StartGate::of(screen)) {
        const QWidget* current = gate->currentScreen();
        bool inside = false;
        // The screen may be nested inside the gate's current screen.
        for (const QWidget* w = screen; w && !inside; w = w->parentWidget())
            inside = w == current;
        if (!inside)
            return false;
    }
    if (const Navigator* navigator = Navigator::of(screen))
        return navigator->isShown(screen);
    return true;
}

}  // namespace lockmere
