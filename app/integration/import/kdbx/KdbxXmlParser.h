#pragma once

#include "app/integration/import/kdbx/KdbxCrypto.h"
#include "app/integration/import/kdbx/KdbxDatabase.h"

#include <QByteArrayView>

namespace lockmere {

// Deepest element nesting accepted in the XML (groups nest through it), so that a crafted file
// cannot exhaust the stack of the tree walk.
inline constexpr int kMaxKdbxXmlDepth = 256;

// Reads the root group of the database XML. Protected values (attribute Protected="True") are
// decrypted with `stream` in document order, also those the import does not keep (history,
// attachments), so that the key stream stays in step. Times are read in both forms (ISO text
// and base64 seconds since year 1). Throws a `corrupted` KdbxReaderError for malformed XML,
// a document type declaration, too deep nesting or a missing root group.
KdbxGroup parseKdbxXml(const QByteArray& xml, KdbxInnerStreamCipher& stream);

// "CreationTime"/"LastModificationTime" text → milliseconds since the epoch, or none.
std::optional<qint64> parseKdbxTime(const QString& text);

}  // namespace lockmere
