#pragma once

#include <QString>

#include <exception>

namespace lockmere {

// The reason shown after "Speichern fehlgeschlagen: ", chosen by the failure's type and kind in
// this order: a time-out or a busy vault, a network failure, a vault too large (a 413 among
// them); anything else asks to try again. A failed save never reached the disk, so no text
// claims that the vault was stored locally.
QString saveErrorText(const std::exception& error);

}  // namespace lockmere
