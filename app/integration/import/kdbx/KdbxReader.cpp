#include "app/integration/import/kdbx/KdbxReader.h"

#include "app/core/crypto/Wipe.h"
#include "app/integration/import/kdbx/KdbxByteReader.h"
#include "app/integration/import/kdbx/KdbxCrypto.h"
#include "app/integration/import/kdbx/KdbxGzip.h"
#include "app/integration/import/kdbx/KdbxKeyTransform.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"
#include "app/integration/import/kdbx/KdbxXmlParser.h"

#include <openssl/crypto.h>

#include <limits>

namespace lockmere {

namespace {

[[noreturn]] void corrupt(const QString& message) { throw KdbxReaderError::corrupted(message); }
[[noreturn]] void wrongKey() {
    throw KdbxReaderError(KdbxReaderError::Kind::wrongKey, QStringLiteral("falscher Schlüssel"));
}

bool sameBytes(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), static_cast<std::size_t>(a.size())) == 0;
}

// Wipes a plaintext buffer when the scope ends, also on failure.
struct WipeOnExit {
    QByteArray& bytes;
    ~WipeOnExit() { wipe(bytes); }
};

// Version 3 payload: blocks of index, SHA-256 of the data, size and data; the last block has
// size 0 and an all-zero hash.
QByteArray readHashedBlocks(QByteArrayView stream) {
    KdbxByteReader reader(stream);
    QByteArray out;
    for (std::uint32_t expected = 0;; ++expected) {
        const std::uint32_t index = reader.u32();
        const QByteArrayView hash = reader.take(32);
        const std::int32_t size = reader.i32();
        if (index != expected)
            corrupt(QStringLiteral("Datenblock %1 fehlt").arg(expected));
        if (size < 0)
            corrupt(QStringLiteral("Datenblock %1 hat eine ungültige Länge").arg(index));
        if (size == 0) {
            if (hash != QByteArray(32, '\0'))
                corrupt(QStringLiteral("Endblock ist beschädigt"));
            return out;
        }
        const QByteArrayView data = reader.take(size);
        if (!sameBytes(kdbxSha256(data), hash)) {
            wipe(out);
            corrupt(QStringLiteral("Prüfsumme von Datenblock %1 stimmt nicht").arg(index));
        }
        out.append(data);
    }
}

SecureBytes blockKey(std::uint64_t index, const SecureBytes& hmacBaseKey) {
    return kdbxSha512Key({leUint64(index), viewOf(hmacBaseKey)});
}

// Version 4 payload: blocks of HMAC-SHA-256, size and data; the HMAC covers the block index,
// the size and the data under a key for that index. The last block has size 0.
QByteArray readHmacBlocks(QByteArrayView stream, const SecureBytes& hmacBaseKey) {
    KdbxByteReader reader(stream);
    QByteArray out;
    for (std::uint64_t index = 0;; ++index) {
        const QByteArrayView mac = reader.take(32);
        const std::int32_t size = reader.i32();
        if (size < 0)
            corrupt(QStringLiteral("Datenblock %1 hat eine ungültige Länge").arg(index));
        const QByteArrayView data = reader.take(size);
        const QByteArray expected = kdbxHmacSha256(blockKey(index, hmacBaseKey),
                                                   {leUint64(index), leUint32(static_cast<std::uint32_t>(size)), data});
        if (!sameBytes(expected, mac))
            corrupt(QStringLiteral("Authentifizierung von Datenblock %1 fehlgeschlagen").arg(index));
        if (size == 0)
            return out;
        out.append(data);
    }
}

// The inner header of version 4: the protected-value cipher and its key (attachments are
// skipped). Returns the offset of the XML.
qsizetype readInnerHeader(const QByteArray& payload, KdbxInnerStream& kind, QByteArray& key) {
    KdbxByteReader reader(payload);
    std::optional<std::uint32_t> id;
    for (;;) {
        const std::uint8_t field = reader.u8();
        const std::int32_t size = reader.i32();
        if (size < 0)
            corrupt(QStringLiteral("inneres Kopffeld hat eine ungültige Länge"));
        const QByteArrayView data = reader.take(size);
        if (field == 0)
            break;
        if (field == 1) {
            if (data.size() != 4)
                corrupt(QStringLiteral("inneres Kopffeld hat eine ungültige Länge"));
            KdbxByteReader value(data);
            id = value.u32();
        } else if (field == 2) {
            if (data.isEmpty())
                corrupt(QStringLiteral("Schlüssel der geschützten Felder fehlt"));
            key = data.toByteArray();
        }
    }
    if (!id || key.isEmpty())
        corrupt(QStringLiteral("innere Kopfdaten unvollständig"));
    if (*id != 0 && *id != 2 && *id != 3)
        throw KdbxReaderError::unsupported(
            QStringLiteral("Schutzverfahren %1 für geschützte Felder wird nicht unterstützt").arg(*id));
    kind = static_cast<KdbxInnerStream>(*id);
    return reader.position();
}

KdbxGroup decryptV3(const QByteArray& file, const KdbxHeader& header, const SecureBytes& transformedKey) {
    const SecureBytes key = kdbxSha256Key({header.masterSeed, viewOf(transformedKey)});
    const QByteArrayView cipherText = QByteArrayView(file).sliced(header.length);
    std::optional<QByteArray> plain = kdbxDecryptPayload(header.cipher, key, header.encryptionIv, cipherText);
    if (!plain)
        wrongKey();
    WipeOnExit wipePlain{*plain};
    if (plain->size() < 32 || !sameBytes(QByteArrayView(*plain).first(32), header.streamStartBytes))
        wrongKey();
    QByteArray payload = readHashedBlocks(QByteArrayView(*plain).sliced(32));
    WipeOnExit wipePayload{payload};
    QByteArray xml = header.gzip ? kdbxGunzip(payload) : payload;
    WipeOnExit wipeXml{xml};
    KdbxInnerStreamCipher stream(header.innerStream, header.protectedStreamKey);
    return parseKdbxXml(xml, stream);
}

KdbxGroup decryptV4(const QByteArray& file, const KdbxHeader& header, const SecureBytes& transformedKey) {
    const QByteArrayView headerBytes = QByteArrayView(file).first(header.length);
    KdbxByteReader reader(file, header.length);
    reader.take(32);  // header SHA-256, checked with the header
    const QByteArrayView headerMac = reader.take(32);
    const SecureBytes hmacBaseKey =
        kdbxSha512Key({header.masterSeed, viewOf(transformedKey), QByteArrayView("\x01", 1)});
    // A wrong password shows first in the header's MAC.
    const QByteArray expectedMac =
        kdbxHmacSha256(blockKey(std::numeric_limits<std::uint64_t>::max(), hmacBaseKey), {headerBytes});
    if (!sameBytes(expectedMac, headerMac))
        wrongKey();
    QByteArray cipherText = readHmacBlocks(QByteArrayView(file).sliced(reader.position()), hmacBaseKey);
    const SecureBytes key = kdbxSha256Key({header.masterSeed, viewOf(transformedKey)});
    std::optional<QByteArray> plain = kdbxDecryptPayload(header.cipher, key, header.encryptionIv, cipherText);
    // The MACs proved the key and the data, so a bad padding is damage, not a wrong password.
    if (!plain)
        corrupt(QStringLiteral("Entschlüsselung der Daten fehlgeschlagen"));
    WipeOnExit wipePlain{*plain};
    QByteArray payload = header.gzip ? kdbxGunzip(*plain) : *plain;
    WipeOnExit wipePayload{payload};
    KdbxInnerStream kind = KdbxInnerStream::none;
    QByteArray streamKey;
    const qsizetype xmlStart = readInnerHeader(payload, kind, streamKey);
    KdbxInnerStreamCipher stream(kind, streamKey);
    wipe(streamKey);
    QByteArray xml = payload.sliced(xmlStart);
    WipeOnExit wipeXml{xml};
    return parseKdbxXml(xml, stream);
}

}  // namespace

QCoro::Task<KdbxGroup> KdbxReader::read(QByteArray file, QString password) {
    const KdbxHeader header = parseKdbxHeader(file);
    QCoro::Task<SecureBytes> transform = transformKdbxKeyInBackground(header.kdf, kdbxCompositeKey(password));
    const SecureBytes transformedKey = co_await std::move(transform);
    co_return decrypt(file, header, transformedKey);
}

KdbxGroup KdbxReader::decrypt(const QByteArray& file, const KdbxHeader& header, const SecureBytes& transformedKey) {
    return header.majorVersion == 4 ? decryptV4(file, header, transformedKey) : decryptV3(file, header, transformedKey);
}

}  // namespace lockmere
