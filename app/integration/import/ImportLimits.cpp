/*
 * Checks a finished list of entries against the import limits by running it through a fresh
 * ImportBudget, and builds the common wording of the refusals.
 */
#include "app/integration/import/ImportLimits.h"

#include "app/integration/import/ImportBudget.h"

namespace lockmere {

QString importTooLargeText(const QString& reason) {
    return QStringLiteral("Import zu groß: ") + reason + QStringLiteral(" Es wurde nichts importiert.");
}

std::optional<QString> importLimitProblem(const QList<VaultEntry>& entries, const ImportLimits& limits,
                                          const VaultBeforeImport& vault) {
    // The list's length is known here, so the message can give the exact number, and no entry is
    // counted in vain.
    if (entries.size() > limits.entries)
        return importTooLargeText(
            QStringLiteral("%1 Einträge (höchstens %2 pro Import).").arg(entries.size()).arg(limits.entries));
    ImportBudget budget(limits, vault);
    for (const VaultEntry& entry : entries) {
        if (std::optional<QString> problem = budget.add(entry))
            return problem;
    }
    return std::nullopt;
}

}  // namespace lockmere
