#pragma once

#include "app/core/model/VaultEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcorotask.h>

namespace lockmere {

// A database that also needs a key file fails exactly like a wrong password (the key is
// derived from both), so the text names both causes.
inline constexpr char16_t kKdbxWrongKeyText[] =
    u"Falsches Master-Passwort – oder die Datenbank braucht zusätzlich eine Schlüsseldatei (wird nicht "
    u"unterstützt). Bitte erneut versuchen.";

// Opens a KeePass database with a password alone and maps its entries. Throws
// KdbxImportException with the German text for an empty or too large file, a key that does
// not open it (`kKdbxWrongKeyText`), a damaged file ("KDBX-Datei beschädigt: …") and anything
// else ("KDBX-Datei konnte nicht geöffnet werden: …").
QCoro::Task<QList<VaultEntry>> _readKdbx(QByteArray bytes, QString password);

}  // namespace lockmere
