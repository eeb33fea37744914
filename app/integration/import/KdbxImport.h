#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/integration/import/ImportLimits.h"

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

// Opens a KeePass database with a password alone and maps its entries. The key transformation
// and the reading run on workers. Throws KdbxImportException with the German text for an empty
// or too large file, a key that does not open it (`kKdbxWrongKeyText`), a damaged file
// ("KDBX-Datei beschädigt: …"), contents beyond `limits` for a vault that holds `vault` (the
// import's "Import zu groß: … Es wurde nichts importiert.", found while the XML is read) and
// anything else ("KDBX-Datei konnte nicht geöffnet werden: …").
QCoro::Task<QList<VaultEntry>> _readKdbx(QByteArray bytes, QString password, ImportLimits limits = {},
                                         VaultBeforeImport vault = {});

}  // namespace lockmere
