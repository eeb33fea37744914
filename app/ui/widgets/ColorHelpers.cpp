#include "app/ui/widgets/ColorHelpers.h"

#include "app/ui/theme/ThemeColors.h"

namespace lockmere {

QColor secondaryTextColor(const QWidget* context) { return ThemeColors::of(context).secondaryText; }

QColor mutedTextColor(const QWidget* context) { return ThemeColors::of(context).hint; }

}  // namespace lockmere
