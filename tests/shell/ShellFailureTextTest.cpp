// The texts the shell's screens show for a failed action, chosen by the error's type and kind.

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/platform/network/TransportErrors.h"
#include "app/shell/ShellFailureText.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace lockmere {
namespace {

template <typename E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

struct Case {
    ShellAction action;
    std::exception_ptr failure;
    QString text;
};

void expectTexts(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(shellFailureText(c.action, c.failure), c.text)
            << static_cast<int>(c.action) << " " << errorTypeName(c.failure).toStdString();
        // Both forms give the same text for what the screens catch as std::exception.
        try {
            std::rethrow_exception(c.failure);
        } catch (const std::exception& e) {
            EXPECT_EQ(shellFailureText(c.action, e), c.text);
        } catch (...) {
        }
    }
}

// Neutral on purpose: the words of the texts chosen below ("gesperrt", "Passwort") decide nothing.
const QString kNeutral = QStringLiteral("neutral gesperrt Passwort");

TEST(ShellFailureText, VaultServiceTextsShownWhereTheScreenShowsThem) {
    const QString unlockFailed = QStringLiteral("Entsperren fehlgeschlagen. Bitte erneut versuchen.");
    expectTexts({
        // A vault found locked during an unlock reads as such, whatever the exception says.
        {ShellAction::unlock, error(VaultServiceException(kNeutral, ErrorKind::locked)),
         QStringLiteral("Tresor ist gesperrt.")},
        {ShellAction::unlock, error(vaultLockedError()), QStringLiteral("Tresor ist gesperrt.")},
        {ShellAction::unlock, error(VaultServiceException(kNeutral, ErrorKind::wrongPassword)), kNeutral},
        {ShellAction::unlock, error(VaultServiceException(kNeutral, ErrorKind::notFound)), kNeutral},
        {ShellAction::unlock, error(LocalStorageException(kNeutral, ErrorKind::locked)), unlockFailed},
        {ShellAction::unlock, error(std::runtime_error("Tresor ist gesperrt.")), unlockFailed},
        {ShellAction::unlock, std::make_exception_ptr(7), unlockFailed},
        // The biometric unlock never shows the service's text: the password is the way on.
        {ShellAction::biometricUnlock, error(VaultServiceException(kNeutral, ErrorKind::locked)),
         QStringLiteral("Biometrie fehlgeschlagen. Bitte Passwort eingeben.")},
        {ShellAction::legacyBiometricUnlock, error(VaultServiceException(kNeutral, ErrorKind::wrongPassword)),
         QStringLiteral("Biometrie-Schlüssel veraltet. Bitte einmal mit Passwort entsperren, dann wird Biometrie "
                        "neu eingerichtet.")},
        {ShellAction::restore, error(VaultServiceException(kNeutral, ErrorKind::wrongPassword)), kNeutral},
        {ShellAction::restore, error(BiometricException(kNeutral)),
         QStringLiteral("Wiederherstellung fehlgeschlagen.")},
        // Outside the unlock a locked vault keeps the service's own text.
        {ShellAction::recoverySettings, error(vaultMustBeUnlockedError()),
         QStringLiteral("Tresor muss entsperrt sein.")},
        {ShellAction::recoverySettings, error(KeyDerivationException(kNeutral, KeyDerivationErrorReason::timeout)),
         QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.")},
        {ShellAction::changeMasterPassword, error(VaultServiceException(kNeutral, ErrorKind::wrongPassword)), kNeutral},
        {ShellAction::changeMasterPassword, error(LocalStorageException(kNeutral, ErrorKind::storage)),
         QStringLiteral("Master-Passwort konnte nicht geändert werden.")},
        {ShellAction::recoveryReset, error(VaultServiceException(kNeutral, ErrorKind::invalid)), kNeutral},
        {ShellAction::recoveryReset, error(SocketException(kNeutral)),
         QStringLiteral("Wiederherstellung fehlgeschlagen. Bitte erneut versuchen.")},
    });
}

TEST(ShellFailureText, ProgramTextsInTheVaultManagerAndSettings) {
    expectTexts({
        // Any of the program's exceptions speaks for itself here; others get the action's text.
        {ShellAction::biometricSetting, error(BiometricException(kNeutral)), kNeutral},
        {ShellAction::biometricSetting, error(std::runtime_error("x")),
         QStringLiteral("Biometrie konnte nicht geändert werden.")},
        {ShellAction::vaultVisibility, error(LocalStorageException(kNeutral, ErrorKind::storage)), kNeutral},
        {ShellAction::vaultVisibility, error(SocketException(kNeutral)),
         QStringLiteral("Anzeige des Tresors konnte nicht geändert werden.")},
        {ShellAction::vaultSwitch, error(VaultServiceException(kNeutral, ErrorKind::locked)), kNeutral},
        {ShellAction::vaultSwitch, std::make_exception_ptr(7),
         QStringLiteral("Tresor konnte nicht gewechselt werden.")},
        // Creating, renaming and deleting have one text each, whatever failed.
        {ShellAction::vaultCreate, error(VaultServiceException(kNeutral, ErrorKind::invalid)),
         QStringLiteral("Tresor konnte nicht erstellt werden.")},
        {ShellAction::vaultRename, error(VaultServiceException(kNeutral, ErrorKind::invalid)),
         QStringLiteral("Umbenennen fehlgeschlagen.")},
        {ShellAction::vaultDelete, error(VaultServiceException(kNeutral, ErrorKind::invalid)),
         QStringLiteral("Tresor konnte nicht gelöscht werden.")},
        // The feedback shows the own cloud's texts only.
        {ShellAction::feedback, error(TandrelCloudException(kNeutral, ErrorKind::denied)), kNeutral},
        {ShellAction::feedback, error(VaultServiceException(kNeutral)),
         QStringLiteral("Verbindungsfehler. Bitte prüfe deine Internetverbindung.")},
    });
}

}  // namespace
}  // namespace lockmere
