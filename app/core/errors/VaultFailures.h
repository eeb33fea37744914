#pragma once

#include "app/core/errors/Exceptions.h"

#include <QString>

namespace lockmere {

// Failures of the vault that the service and the screens acting on it raise alike, with their
// one German text each.
inline QString vaultLockedText() { return QStringLiteral("Tresor ist gesperrt."); }

inline QString vaultMustBeUnlockedText() { return QStringLiteral("Tresor muss entsperrt sein."); }
inline QString vaultNotCreatedText() { return QStringLiteral("Tresor konnte nicht erstellt werden."); }
inline QString vaultNotUnlockedText() { return QStringLiteral("Nicht entsperrt. Bitte zuerst Tresor oeffnen."); }
inline QString vaultNameLengthText() { return QStringLiteral("Tresor-Name muss 1-50 Zeichen lang sein."); }
inline QString tooManyVaultsText() { return QStringLiteral("Maximal 10 Tresore erlaubt."); }
inline QString wrongMasterPasswordText() { return QStringLiteral("Master-Passwort ist falsch."); }
inline QString firmVaultNeedsCloudText() {
    return QStringLiteral("Firmen-Tresore erfordern eine aktive Tandrel Cloud Verbindung.");
}

// The current vault is not unlocked (or was locked while the operation waited its turn).
inline VaultServiceException vaultLockedError() { return VaultServiceException(vaultLockedText(), ErrorKind::locked); }

// An operation that needs the open vault's data or keys was asked for while it is locked.
inline VaultServiceException vaultMustBeUnlockedError() {
    return VaultServiceException(vaultMustBeUnlockedText(), ErrorKind::locked);
}

}  // namespace lockmere
