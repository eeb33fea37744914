/*
 * Limits the stored clipboard delay to 0 to 86400 seconds, so -5 becomes 0 and the narrowing to
 * int cannot overflow.
 */
#include "app/entries/otp/CurrentVaultSource.h"

#include <algorithm>

namespace lockmere {

int CurrentVaultSource::clipboardClearSeconds() const {
    const VaultData* vault = data();
    if (!vault)
        return 30;
    return static_cast<int>(std::clamp<qint64>(vault->settings.clipboardClearSeconds, 0, 24 * 3600));
}

}  // namespace lockmere
