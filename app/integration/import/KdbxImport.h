#pragma once

#include "app/core/model/VaultEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcorotask.h>

namespace lockmere {

// Opens a KeePass database with a password alone and maps its entries. Throws
// KdbxImportException with the German text for an empty or too large file, a wrong password
// ("Falsches Master-Passwort. Bitte erneut versuchen."), a damaged file ("KDBX-Datei
// beschädigt: …") and anything else ("KDBX-Datei konnte nicht geöffnet werden: …").
QCoro::Task<QList<VaultEntry>> _readKdbx(QByteArray bytes, QString password);

}  // namespace lockmere
