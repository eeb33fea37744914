/*
 * Finds the widget that overlays attach to, by a dynamic property on marked widgets and a
 * remembered last one.
 */
#include "app/ui/dialogs/OverlayRoot.h"

#include <QPointer>
#include <QWidget>

namespace lockmere {

namespace {
const char* const kOverlayRootProperty = "lockmereOverlayRoot";

QPointer<QWidget>& lastRoot() {
    // A guarded pointer, so it reads as null once that root is destroyed and overlayRoot moves on
    // to the window.
    static QPointer<QWidget> root;
    return root;
}
}  // namespace

void markOverlayRoot(QWidget* root) {
    root->setProperty(kOverlayRootProperty, true);
    lastRoot() = root;
}

QWidget* overlayRoot(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (w->property(kOverlayRootProperty).toBool())
            return const_cast<QWidget*>(w);
    }
    if (QWidget* root = lastRoot())
        return root;
    return context ? context->window() : nullptr;
}

}  // namespace lockmere
