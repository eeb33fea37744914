#pragma once

#include <QColor>

class QWidget;

namespace lockmere {

// Secondary text and icons: #999999 in a dark theme, #666666 in a light one. Decided by the
// theme active at `context` (its palette), so the mode `system` follows the operating system.
QColor secondaryTextColor(const QWidget* context);

// Muted text (hints, counts): #8A8A8A dark, #767676 light.
QColor mutedTextColor(const QWidget* context);

}  // namespace lockmere
