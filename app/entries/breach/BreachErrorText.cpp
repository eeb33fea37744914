/*
 * Maps each kind of breach check failure to a fixed German sentence for the user.
 */
#include "app/entries/breach/BreachErrorText.h"

namespace lockmere {

QString breachErrorText(BreachFailure failure) {
    switch (failure) {
        case BreachFailure::timeout:
            return QStringLiteral(
                "Zeitüberschreitung beim Erreichen von HaveIBeenPwned. Bitte Internetverbindung prüfen.");
        case BreachFailure::clientFailed:
            return QStringLiteral("Verbindung zu HaveIBeenPwned fehlgeschlagen. Bitte später erneut versuchen.");
        case BreachFailure::formatError:
            return QStringLiteral("Ungültige Antwort vom Breach-Dienst.");
        case BreachFailure::connection:
            return QStringLiteral("Keine Internetverbindung oder TLS-Fehler. Bitte später erneut versuchen.");
        // Leaves the switch to share the general sentence below, which also covers a value outside
        // the enum. Without a default label, compilers can warn when a new enumerator has no case.
        case BreachFailure::other:
            break;
    }
    return QStringLiteral("Prüfung fehlgeschlagen. Bitte später erneut versuchen.");
}

}  // namespace lockmere
