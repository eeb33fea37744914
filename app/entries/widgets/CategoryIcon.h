#pragma once

#include <QString>

namespace lockmere {

// The icon-font glyph of a category, chosen by the lower-cased name (exact match): "login",
// "email", "banking", "social", "shopping", "development" and "sonstiges" have their own; any
// other name gets a label. Callers showing an entry without a category ask for "Sonstiges".
char16_t categoryIcon(const QString& name);

}  // namespace lockmere
