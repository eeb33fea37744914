#pragma once

class QWidget;

namespace lockmere {

// The widget that carries the application's overlays (snack bars, bottom sheets): the root
// view marks itself, and overlays raised anywhere below it, also from dialogs, land there and
// outlive the screen that raised them.
void markOverlayRoot(QWidget* root);

// The marked root above `context` (following parents across windows), else the most recently
// marked root that still exists, else the window of `context`.
QWidget* overlayRoot(const QWidget* context);

}  // namespace lockmere
