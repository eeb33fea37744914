#pragma once

#include "app/core/model/GeneratorConfig.h"
#include "app/core/model/GeneratorHistoryItem.h"

#include <QString>

namespace lockmere {

class CurrentVaultSource;

// Four characters naming the enabled classes in the order upper, lower, digits, symbols:
// "A", "a", "9", "!" for a class that is on, "-" for one that is off ("Aa9!", "--9-").
QString charsetSignature(const GeneratorConfig& config);

// Remembers a copied generated password in the current vault's history, stamped with the time
// of copying, unless the newest item already holds the same password (copying one preview twice
// records it once). A vault that is locked or fails to save is ignored.
void recordGeneratorHistory(CurrentVaultSource& vault, const QString& password, const GeneratorConfig& config);

}  // namespace lockmere
