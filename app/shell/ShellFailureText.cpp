/*
 * Turns a failed shell action into the German message for the user. `textsOf` gives the action's
 * general text and the exception types whose own message may replace it, and `showsOwnText` tests
 * the error against that choice. The `exception_ptr` overload only unpacks the error and hands it
 * to the other one.
 */
#include "app/shell/ShellFailureText.h"

#include "app/core/errors/ErrorKindOf.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"

namespace lockmere {

namespace {

// Which of our exceptions carry a text the screen of an action shows as it is.
enum class OwnText { none, vaultService, any, cloud };

struct ActionTexts {
    OwnText own;
    QString general;
};

// The switch has no default, so compilers can warn when a new `ShellAction` lacks a case. The
// return after it covers values outside the enum, with an empty text.
ActionTexts textsOf(ShellAction action) {
    switch (action) {
        case ShellAction::unlock:
            return {OwnText::vaultService, QStringLiteral("Entsperren fehlgeschlagen. Bitte erneut versuchen.")};
        case ShellAction::biometricUnlock:
            return {OwnText::none, QStringLiteral("Biometrie fehlgeschlagen. Bitte Passwort eingeben.")};
        case ShellAction::legacyBiometricUnlock:
            return {OwnText::none, QStringLiteral("Biometrie-Schlüssel veraltet. Bitte einmal mit Passwort "
                                                  "entsperren, dann wird Biometrie neu eingerichtet.")};
        case ShellAction::restore:
            return {OwnText::vaultService, QStringLiteral("Wiederherstellung fehlgeschlagen.")};
        case ShellAction::recoverySettings:
            return {OwnText::vaultService, QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.")};
        case ShellAction::biometricSetting:
            return {OwnText::any, QStringLiteral("Biometrie konnte nicht geändert werden.")};
        case ShellAction::vaultVisibility:
            return {OwnText::any, QStringLiteral("Anzeige des Tresors konnte nicht geändert werden.")};
        case ShellAction::vaultSwitch:
            return {OwnText::any, QStringLiteral("Tresor konnte nicht gewechselt werden.")};
        case ShellAction::vaultCreate:
            return {OwnText::none, vaultNotCreatedText()};
        case ShellAction::vaultRename:
            return {OwnText::none, QStringLiteral("Umbenennen fehlgeschlagen.")};
        case ShellAction::vaultDelete:
            return {OwnText::none, QStringLiteral("Tresor konnte nicht gelöscht werden.")};
        case ShellAction::changeMasterPassword:
            return {OwnText::vaultService, QStringLiteral("Master-Passwort konnte nicht geändert werden.")};
        case ShellAction::recoveryReset:
            return {OwnText::vaultService, QStringLiteral("Wiederherstellung fehlgeschlagen. Bitte erneut versuchen.")};
        case ShellAction::feedback:
            // A `TandrelCloudException` keeps its own message here; any other failure reads as a
            // connection problem.
            return {OwnText::cloud, QStringLiteral("Verbindungsfehler. Bitte prüfe deine Internetverbindung.")};
    }
    return {OwnText::none, QString()};
}

// `dynamic_cast` on the pointer gives null instead of throwing, so types derived from the accepted
// one match too.
bool showsOwnText(OwnText own, const std::exception& error) {
    switch (own) {
        case OwnText::none:
            return false;
        case OwnText::vaultService:
            return dynamic_cast<const VaultServiceException*>(&error) != nullptr;
        case OwnText::any:
            return dynamic_cast<const LockmereException*>(&error) != nullptr;
        case OwnText::cloud:
            return dynamic_cast<const TandrelCloudException*>(&error) != nullptr;
    }
    return false;
}

}  // namespace

// Example: a `vaultRename` failure gets "Umbenennen fehlgeschlagen." whatever was thrown, because
// its choice is `none`. The locked check comes after the type test, so an unlock error that is no
// `VaultServiceException` gets the general text even when its kind is `locked`.
QString shellFailureText(ShellAction action, const std::exception& error) {
    const ActionTexts texts = textsOf(action);
    if (!showsOwnText(texts.own, error))
        return texts.general;
    // The unlock screen says the one thing a locked vault means there.
    if (action == ShellAction::unlock && errorKindOf(error) == ErrorKind::locked)
        return vaultLockedText();
    // The cast is unchecked and relies on `showsOwnText`: a type accepted there must derive from
    // `LockmereException`.
    return static_cast<const LockmereException&>(error).message();
}

// `error` must not be null, as `std::rethrow_exception` requires. Something thrown that is no
// `std::exception` has no type to test and gets the general text.
QString shellFailureText(ShellAction action, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return shellFailureText(action, e);
    } catch (...) {
        return textsOf(action).general;
    }
}

}  // namespace lockmere
