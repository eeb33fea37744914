#pragma once

namespace lockmere {

class IntegrationVault;

// Start-up link: the native autofill side gets the current vault's entries whenever they are
// opened, saved or replaced by a download, and is told to forget them when the vault locks.
// Failures of the native side are logged only.
void linkAutofillAndVault(IntegrationVault& vault);

}  // namespace lockmere
