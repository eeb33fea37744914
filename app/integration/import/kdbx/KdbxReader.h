#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/integration/import/kdbx/KdbxDatabase.h"
#include "app/integration/import/kdbx/KdbxHeader.h"
#include "app/integration/import/kdbx/KdbxXmlParser.h"

#include <QByteArray>
#include <QString>

#include <qcorotask.h>

namespace lockmere {

// Reader of KeePass databases (KDBX 3.x and 4.x) opened with a password alone.
//
// Version 3: AES-KDF, AES-256-CBC (or ChaCha20), the start bytes check, SHA-256 hashed blocks,
// gzip, Salsa20 (or ChaCha20) protected values. Version 4: AES-KDF or Argon2d/Argon2id,
// header SHA-256 and HMAC-SHA-256, HMAC-SHA-256 block stream, AES-256-CBC or ChaCha20, gzip,
// inner header with the protected-value cipher. Every failure is a KdbxReaderError: `wrongKey`
// when the password does not open the file, `corrupted` when an integrity check or the
// structure fails, `unsupported` for what this reader refuses.
class KdbxReader {
public:
    // Header check, key transformation (awaited on a worker), then decryption, integrity checks
    // and the XML (on the calling thread; the import runs `decrypt` on a worker itself).
    static QCoro::Task<KdbxGroup> read(QByteArray file, QString password, KdbxXmlParser::Limits limits = {});

    // The steps after the key transformation, for a file whose header was parsed. The payload is
    // inflated and read as XML piece by piece: the XML is never held whole, and `limits` stop a
    // hostile file while it is read (a `tooLarge` KdbxReaderError).
    static KdbxGroup decrypt(const QByteArray& file, const KdbxHeader& header, const SecureBytes& transformedKey,
                             const KdbxXmlParser::Limits& limits = {});
};

}  // namespace lockmere
