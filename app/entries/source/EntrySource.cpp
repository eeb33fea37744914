/*
 * Answers lookups from whatever data() returns, with a fallback when that is null.
 */
#include "app/entries/source/EntrySource.h"

#include <algorithm>

namespace lockmere {

// The result is a copy, so it stays usable after the vault changes. The first entry with the id
// wins.
std::optional<VaultEntry> EntrySource::findEntry(const QString& id) const {
    if (const VaultData* vault = data()) {
        for (const VaultEntry& entry : vault->entries) {
            if (entry.id == id)
                return entry;
        }
    }
    return std::nullopt;
}

int EntrySource::clipboardClearSeconds() const {
    const VaultData* vault = data();
    if (!vault)
        return 30;
    // Clamping comes before the narrowing to int: -5 gives 0, and 100000 gives 86400, one day.
    return static_cast<int>(std::clamp<qint64>(vault->settings.clipboardClearSeconds, 0, 24 * 3600));
}

}  // namespace lockmere
