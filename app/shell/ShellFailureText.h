#pragma once

#include <QString>

#include <exception>

namespace lockmere {

// The shell's actions that can fail in front of the user.
enum class ShellAction {
    unlock,                 // password or stored-key unlock on the unlock screen
    biometricUnlock,        // the biometric unlock on the unlock screen
    legacyBiometricUnlock,  // the biometric unlock with a key stored before one key per vault
    restore,                // restoring vaults in the setup wizard
    recoverySettings,       // turning the recovery code on, off or renewing it
    biometricSetting,       // the biometric switch in the settings
    vaultVisibility,        // showing or hiding a vault in the vault manager
    vaultSwitch,            // switching to another vault
    vaultCreate,            // creating a vault
    vaultRename,            // renaming a vault
    vaultDelete,            // deleting a vault
    changeMasterPassword,   // the change-password dialog
    recoveryReset,          // a new password with the recovery code
    feedback,               // sending feedback to the own cloud
};

// The German text the shell shows when `action` failed with `error`. Chosen by the error's type
// and kind: a vault found locked during an unlock reads "Tresor ist gesperrt."; where the screen
// shows the service's own text (vault failures, and cloud failures for the feedback) that text
// is returned; anything else gets the action's general text.
QString shellFailureText(ShellAction action, const std::exception& error);
QString shellFailureText(ShellAction action, std::exception_ptr error);

}  // namespace lockmere
