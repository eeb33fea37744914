#pragma once

#include <QString>

#include <exception>

namespace lockmere {

// The reason shown after "Speichern fehlgeschlagen: ", chosen from the error's text form by
// the first matching keyword group. A failed save never reached the disk, so no text claims
// that the vault was stored locally.
QString saveErrorText(const QString& errorTextForm);
QString saveErrorText(const std::exception& error);

}  // namespace lockmere
