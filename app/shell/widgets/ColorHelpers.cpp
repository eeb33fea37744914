/*
 * Shortcuts for two text colours, looked up in the theme of the given widget on each call.
 */
#include "app/shell/widgets/ColorHelpers.h"

#include "app/shell/theme/ThemeColors.h"

namespace lockmere {

QColor secondaryTextColor(const QWidget* context) { return ThemeColors::of(context).secondaryText; }

QColor mutedTextColor(const QWidget* context) { return ThemeColors::of(context).hint; }

}  // namespace lockmere
