#pragma once

#include <QString>

#include <exception>

namespace lockmere::emergency {

// The snackbar text of a failed emergency action: the German text of an emergency exception
// (the network and key-pair failures among them, which derive from EmergencyServiceException),
// "Keine Verbindung zum Server. Bitte Internet pruefen." for a transport failure that reached
// the screen unmapped (a failed TLS handshake), otherwise the generic
// "Aktion fehlgeschlagen. Bitte erneut versuchen."
QString actionFailureText(std::exception_ptr failure);

// The text that replaces a screen's body when loading failed: the German text of an emergency
// exception, otherwise `fallback`.
QString loadFailureText(std::exception_ptr failure, const QString& fallback);

// Warning line "<operation> failed: <type> (<kind>)" under lockmere.sharing (never a message,
// the password or a key).
void logFailure(const char* operation, std::exception_ptr failure);

}  // namespace lockmere::emergency
