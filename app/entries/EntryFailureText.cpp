/*
 * Turns an exception from an entry screen into the German text for the user. The action picks the
 * sentence first, and the exception is looked at only for a failed save or a refused password
 * generation.
 */
#include "app/entries/EntryFailureText.h"

#include "app/core/errors/ErrorKindOf.h"
#include "app/core/errors/Exceptions.h"
#include "app/entries/breach/BreachErrorText.h"
#include "app/platform/network/TransportErrors.h"

namespace lockmere {

namespace {

QString saveFailureReason(const std::exception& error) {
    const ErrorKind kind = errorKindOf(error);
    // The time-out is tested by type and first, so it reads as busy whatever kind errorKindOf
    // gives it.
    if (dynamic_cast<const RequestTimeoutException*>(&error) || kind == ErrorKind::busy)
        return QStringLiteral("Tresor ist gerade beschäftigt — bitte erneut versuchen.");
    if (kind == ErrorKind::network)
        return QStringLiteral("Netzwerkfehler — bitte erneut versuchen.");
    if (kind == ErrorKind::tooLarge)
        return QStringLiteral("Tresor zu groß — bitte alte Einträge archivieren.");
    return QStringLiteral("Bitte erneut versuchen.");
}

QString generatorSettingsText() {
    return QStringLiteral("Generator-Einstellungen ungültig — bitte mindestens eine Zeichen-Klasse aktivieren.");
}

}  // namespace

QString entryFailureText(EntryAction action, const std::exception& error) {
    switch (action) {
        case EntryAction::save:
            return QStringLiteral("Speichern fehlgeschlagen: ") + saveFailureReason(error);
        case EntryAction::generatePassword:
            // The generator's refusal names the rule the settings break.
            if (const auto* own = dynamic_cast<const PasswordGeneratorException*>(&error))
                return own->message();
            return generatorSettingsText();
        // The preview gives the general hint even for an exception that carries a message of its
        // own.
        case EntryAction::generatorPreview:
            return generatorSettingsText();
        case EntryAction::saveCategories:
            return QStringLiteral("Speichern fehlgeschlagen.");
        case EntryAction::breachCheck:
            return breachErrorText(BreachFailure::other);
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return QString();
}

}  // namespace lockmere
