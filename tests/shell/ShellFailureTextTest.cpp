// The texts the shell's screens show for a failed action, chosen by the error's type and kind.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/platform/network/TransportErrors.h"
#include "app/shell/ShellFailureText.h"

#include "tests/support/FailureTexts.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

using test::failureFrom;
using Case = test::FailureTextCase<ShellAction>;

void expectTexts(const std::vector<Case>& cases) {
    test::expectFailureTexts(cases, [](ShellAction a, const std::exception_ptr& f) { return shellFailureText(a, f); });
    test::expectCaughtFailureTexts(cases,
                                   [](ShellAction a, const std::exception& e) { return shellFailureText(a, e); });
}

// Neutral on purpose: the words of the texts chosen below ("gesperrt", "Passwort") decide nothing.
const QString kNeutral = QStringLiteral("neutral gesperrt Passwort");

TEST(ShellFailureText, VaultServiceTextsShownWhereTheScreenShowsThem) {
    const QString unlockFailed = QStringLiteral("Entsperren fehlgeschlagen. Bitte erneut versuchen.");
    expectTexts({
        // A vault found locked during an unlock reads as such, whatever the exception says.
        {ShellAction::unlock, failureFrom(VaultServiceException(kNeutral, ErrorKind::locked)),
         QStringLiteral("Tresor ist gesperrt.")},
        {ShellAction::unlock, failureFrom(vaultLockedError()), QStringLiteral("Tresor ist gesperrt.")},
        {ShellAction::unlock, failureFrom(VaultServiceException(kNeutral, ErrorKind::wrongPassword)), kNeutral},
        {ShellAction::unlock, failureFrom(VaultServiceException(kNeutral, ErrorKind::notFound)), kNeutral},
        {ShellAction::unlock, failureFrom(LocalStorageException(kNeutral, ErrorKind::locked)), unlockFailed},
        {ShellAction::unlock, failureFrom(std::runtime_error("Tresor ist gesperrt.")), unlockFailed},
        {ShellAction::unlock, std::make_exception_ptr(7), unlockFailed},
        // The biometric unlock never shows the service's text: the password is the way on.
        {ShellAction::biometricUnlock, failureFrom(VaultServiceException(kNeutral, ErrorKind::locked)),
         QStringLiteral("Biometrie fehlgeschlagen. Bitte Passwort eingeben.")},
        {ShellAction::legacyBiometricUnlock, failureFrom(VaultServiceException(kNeutral, ErrorKind::wrongPassword)),
         QStringLiteral("Biometrie-Schlüssel veraltet. Bitte einmal mit Passwort entsperren, dann wird Biometrie "
                        "neu eingerichtet.")},
        {ShellAction::restore, failureFrom(VaultServiceException(kNeutral, ErrorKind::wrongPassword)), kNeutral},
        {ShellAction::restore, failureFrom(BiometricException(kNeutral)),
         QStringLiteral("Wiederherstellung fehlgeschlagen.")},
        // Outside the unlock a locked vault keeps the service's own text.
        {ShellAction::recoverySettings, failureFrom(vaultMustBeUnlockedError()),
         QStringLiteral("Tresor muss entsperrt sein.")},
        {ShellAction::recoverySettings,
         failureFrom(KeyDerivationException(kNeutral, KeyDerivationErrorReason::timeout)),
         QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.")},
        {ShellAction::changeMasterPassword, failureFrom(VaultServiceException(kNeutral, ErrorKind::wrongPassword)),
         kNeutral},
        {ShellAction::changeMasterPassword, failureFrom(LocalStorageException(kNeutral, ErrorKind::storage)),
         QStringLiteral("Master-Passwort konnte nicht geändert werden.")},
        {ShellAction::recoveryReset, failureFrom(VaultServiceException(kNeutral, ErrorKind::invalid)), kNeutral},
        {ShellAction::recoveryReset, failureFrom(SocketException(kNeutral)),
         QStringLiteral("Wiederherstellung fehlgeschlagen. Bitte erneut versuchen.")},
    });
}

TEST(ShellFailureText, ProgramTextsInTheVaultManagerAndSettings) {
    expectTexts({
        // Any of the program's exceptions speaks for itself here; others get the action's text.
        {ShellAction::biometricSetting, failureFrom(BiometricException(kNeutral)), kNeutral},
        {ShellAction::biometricSetting, failureFrom(std::runtime_error("x")),
         QStringLiteral("Biometrie konnte nicht geändert werden.")},
        {ShellAction::vaultVisibility, failureFrom(LocalStorageException(kNeutral, ErrorKind::storage)), kNeutral},
        {ShellAction::vaultVisibility, failureFrom(SocketException(kNeutral)),
         QStringLiteral("Anzeige des Tresors konnte nicht geändert werden.")},
        {ShellAction::vaultSwitch, failureFrom(VaultServiceException(kNeutral, ErrorKind::locked)), kNeutral},
        {ShellAction::vaultSwitch, std::make_exception_ptr(7),
         QStringLiteral("Tresor konnte nicht gewechselt werden.")},
        // Creating, renaming and deleting have one text each, whatever failed.
        {ShellAction::vaultCreate, failureFrom(VaultServiceException(kNeutral, ErrorKind::invalid)),
         QStringLiteral("Tresor konnte nicht erstellt werden.")},
        {ShellAction::vaultRename, failureFrom(VaultServiceException(kNeutral, ErrorKind::invalid)),
         QStringLiteral("Umbenennen fehlgeschlagen.")},
        {ShellAction::vaultDelete, failureFrom(VaultServiceException(kNeutral, ErrorKind::invalid)),
         QStringLiteral("Tresor konnte nicht gelöscht werden.")},
        // The feedback shows the own cloud's texts only.
        {ShellAction::feedback, failureFrom(TandrelCloudException(kNeutral, ErrorKind::denied)), kNeutral},
        {ShellAction::feedback, failureFrom(VaultServiceException(kNeutral)),
         QStringLiteral("Verbindungsfehler. Bitte prüfe deine Internetverbindung.")},
    });
}

}  // namespace
}  // namespace lockmere
