/*
 * Turns a KDBX file and a password into its group tree. The header is parsed first, the slow key
 * transformation is awaited next, and the rest runs without a further suspension. Version 3
 * decrypts, compares the start bytes and then checks hashed blocks inside the plaintext; version 4
 * authenticates header and blocks with HMACs before it decrypts. The content, inflated if needed,
 * then goes to the XML parser, in version 4 through a small state machine that first takes the
 * protected-value cipher out of the inner header. A wrong password has its own error kind,
 * distinct from damage.
 */
#include "app/integration/import/kdbx/KdbxReader.h"

#include "app/core/crypto/Wipe.h"
#include "app/integration/import/kdbx/KdbxByteReader.h"
#include "app/integration/import/kdbx/KdbxCrypto.h"
#include "app/integration/import/kdbx/KdbxGzip.h"
#include "app/integration/import/kdbx/KdbxKeyTransform.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"
#include "app/integration/import/kdbx/KdbxXmlParser.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace lockmere {

namespace {

[[noreturn]] void corrupt(const QString& message) { throw KdbxReaderError::corrupted(message); }
[[noreturn]] void wrongKey() {
    throw KdbxReaderError(KdbxReaderError::Kind::wrongKey, QStringLiteral("falscher Schlüssel"));
}

bool sameBytes(QByteArrayView a, QByteArrayView b) {
    // CRYPTO_memcmp takes the same time wherever the bytes differ. The sizes are compared first
    // because it reads a.size() bytes from both sides.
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
    // The index must count up from 0 without gaps, so a lost, repeated or reordered block is
    // noticed. A block with 3 bytes of data takes 4 + 32 + 4 + 3 = 43 bytes, the end block 40.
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

// Each index gives its own key. Data blocks count from 0, while the header's MAC uses the largest
// 64-bit value, so the two do not share a key.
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
        // The index is not stored in the file; counting it here makes the MAC fail when blocks are
        // moved or removed.
        const QByteArray expected = kdbxHmacSha256(blockKey(index, hmacBaseKey),
                                                   {leUint64(index), leUint32(static_cast<std::uint32_t>(size)), data});
        if (!sameBytes(expected, mac))
            corrupt(QStringLiteral("Authentifizierung von Datenblock %1 fehlgeschlagen").arg(index));
        // Tested only after the MAC, so an end block is accepted only when it is authenticated
        // too.
        if (size == 0)
            return out;
        out.append(data);
    }
}

// The inner header of version 4 as the payload arrives: the protected-value cipher and its key;
// attachments are skipped without being kept. Then the XML, fed on to the parser.
class InnerHeaderThenXml {
public:
    explicit InnerHeaderThenXml(const KdbxXmlParser::Limits& limits) : limits_(limits) {}
    ~InnerHeaderThenXml() {
        wipe(pending_);
        wipe(key_);
    }

    // Pieces may be cut anywhere, so the state is kept in members: an existing parser_ takes
    // everything, then skip_ is used up, then pending_ fills to the current need. If a piece ends
    // 3 bytes into a field's 5-byte start, the next call adds the other 2 before startField runs.
    void feed(QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            if (parser_) {
                parser_->feed(bytes);
                return;
            }
            if (skip_ > 0) {
                const qsizetype n = std::min<qint64>(skip_, bytes.size());
                skip_ -= n;
                bytes = bytes.sliced(n);
                continue;
            }
            const qsizetype need = fieldSize_ < 0 ? 5 : fieldSize_;
            const qsizetype n = std::min(need - pending_.size(), bytes.size());
            pending_.append(bytes.first(n));
            bytes = bytes.sliced(n);
            if (pending_.size() < need)
                continue;
            if (fieldSize_ < 0)
                startField();
            else
                endField();
        }
    }

    KdbxGroup finish() {
        if (!parser_)
            corrupt(QStringLiteral("unerwartetes Dateiende"));
        return parser_->finish();
    }

private:
    void startField() {
        KdbxByteReader reader(pending_);
        field_ = reader.u8();
        const std::int32_t size = reader.i32();
        pending_.clear();
        if (size < 0)
            corrupt(QStringLiteral("inneres Kopffeld hat eine ungültige Länge"));
        // Only the two small fields are kept; anything else (attachments) is passed over.
        if (field_ == 1 || field_ == 2 || field_ == 0) {
            // Bounds what pending_ can grow to; skipped fields need no such bound, as they are not
            // stored.
            if (size > 4096)
                corrupt(QStringLiteral("inneres Kopffeld hat eine ungültige Länge"));
            fieldSize_ = size;
            // An empty field has no bytes to wait for. Left open, an end field at the very end of
            // a piece would be closed only by the next one.
            if (size == 0)
                endField();
        } else {
            skip_ = size;
        }
    }

    void endField() {
        const QByteArray data = std::exchange(pending_, QByteArray());
        fieldSize_ = -1;
        if (field_ == 0) {
            begin();
            return;
        }
        if (field_ == 1) {
            if (data.size() != 4)
                corrupt(QStringLiteral("inneres Kopffeld hat eine ungültige Länge"));
            KdbxByteReader value(data);
            id_ = value.u32();
        } else if (field_ == 2) {
            if (data.isEmpty())
                corrupt(QStringLiteral("Schlüssel der geschützten Felder fehlt"));
            wipe(key_);
            key_ = data;
        }
    }

    void begin() {
        // The key is required even when the id is 0, which stands for no cipher.
        if (!id_ || key_.isEmpty())
            corrupt(QStringLiteral("innere Kopfdaten unvollständig"));
        if (*id_ != 0 && *id_ != 2 && *id_ != 3)
            throw KdbxReaderError::unsupported(
                QStringLiteral("Schutzverfahren %1 für geschützte Felder wird nicht unterstützt").arg(*id_));
        // The order matters: the parser is given the cipher, and key_ may be wiped only once the
        // cipher has been built from it.
        stream_.emplace(static_cast<KdbxInnerStream>(*id_), key_);
        wipe(key_);
        parser_.emplace(*stream_, limits_);
    }

    KdbxXmlParser::Limits limits_;
    QByteArray pending_;
    qsizetype fieldSize_ = -1;  // -1 while the field's type and size are read
    qint64 skip_ = 0;
    std::uint8_t field_ = 0;
    std::optional<std::uint32_t> id_;
    QByteArray key_;
    // Declared before parser_, so that it is destroyed after the parser that was given it.
    std::optional<KdbxInnerStreamCipher> stream_;
    std::optional<KdbxXmlParser> parser_;
};

// The payload's XML (inflated on the way when the header says so) into the parser.
void feedPayload(QByteArrayView payload, bool gzip, const std::function<void(QByteArrayView)>& sink) {
    if (gzip)
        kdbxGunzipInto(payload, kMaxKdbxInflatedBytes, sink);
    else
        sink(payload);
}

KdbxGroup decryptV3(const QByteArray& file, const KdbxHeader& header, const SecureBytes& transformedKey,
                    const KdbxXmlParser::Limits& limits) {
    const SecureBytes key = kdbxSha256Key({header.masterSeed, viewOf(transformedKey)});
    const QByteArrayView cipherText = QByteArrayView(file).sliced(header.length);
    std::optional<QByteArray> plain = kdbxDecryptPayload(header.cipher, key, header.encryptionIv, cipherText);
    if (!plain)
        wrongKey();
    WipeOnExit wipePlain{*plain};
    // About one wrong key in 256 still yields a valid AES padding, and ChaCha20 has none, so the
    // start bytes from the header decide.
    if (plain->size() < 32 || !sameBytes(QByteArrayView(*plain).first(32), header.streamStartBytes))
        wrongKey();
    QByteArray payload = readHashedBlocks(QByteArrayView(*plain).sliced(32));
    WipeOnExit wipePayload{payload};
    KdbxInnerStreamCipher stream(header.innerStream, header.protectedStreamKey);
    KdbxXmlParser parser(stream, limits);
    feedPayload(payload, header.gzip, [&parser](QByteArrayView xml) { parser.feed(xml); });
    return parser.finish();
}

KdbxGroup decryptV4(const QByteArray& file, const KdbxHeader& header, const SecureBytes& transformedKey,
                    const KdbxXmlParser::Limits& limits) {
    const QByteArrayView headerBytes = QByteArrayView(file).first(header.length);
    KdbxByteReader reader(file, header.length);
    reader.take(32);  // header SHA-256, checked with the header
    const QByteArrayView headerMac = reader.take(32);
    // The added byte 0x01 and the use of SHA-512 separate this key from the encryption key, which
    // is derived from the same two inputs below.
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
    InnerHeaderThenXml inner(limits);
    // In version 4 the inner header lies inside the compressed data, so it passes through the same
    // sink as the XML.
    feedPayload(*plain, header.gzip, [&inner](QByteArrayView bytes) { inner.feed(bytes); });
    return inner.finish();
}

}  // namespace

QCoro::Task<KdbxGroup> KdbxReader::read(QByteArray file, QString password, KdbxXmlParser::Limits limits) {
    // Done before the transformation, so that a damaged or unsupported header is refused without
    // that cost. The coroutine takes its arguments by value because they must outlive the
    // suspension.
    const KdbxHeader header = parseKdbxHeader(file);
    QCoro::Task<SecureBytes> transform = transformKdbxKeyInBackground(header.kdf, kdbxCompositeKey(password));
    const SecureBytes transformedKey = co_await std::move(transform);
    co_return decrypt(file, header, transformedKey, limits);
}

KdbxGroup KdbxReader::decrypt(const QByteArray& file, const KdbxHeader& header, const SecureBytes& transformedKey,
                              const KdbxXmlParser::Limits& limits) {
    // parseKdbxHeader admits only 3 and 4, so the other branch is version 3. The header must come
    // from this same file, since its length is used to slice it.
    return header.majorVersion == 4 ? decryptV4(file, header, transformedKey, limits)
                                    : decryptV3(file, header, transformedKey, limits);
}

}  // namespace lockmere
