/*
 * Reads the outer header of a KDBX file into one checked structure and refuses bad input before
 * any key is derived. Signatures and version come first, since the version decides how wide field
 * sizes are. A loop then collects the fields in whatever order the file has them, and the checks
 * for completeness and for values that depend on each other follow it. Version 4 takes its key
 * derivation settings from a nested typed dictionary and has its header hash compared, while
 * version 3 takes them from separate header fields. Damage is thrown as corrupted, an unhandled
 * choice as unsupported.
 */
#include "app/integration/import/kdbx/KdbxHeader.h"

#include "app/core/crypto/KeyDerivation.h"
#include "app/integration/import/kdbx/KdbxByteReader.h"
#include "app/integration/import/kdbx/KdbxCrypto.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"

#include <QHash>

#include <algorithm>

namespace lockmere {

namespace {

constexpr std::uint32_t kSignature1 = 0x9AA2D903;
constexpr std::uint32_t kSignature2 = 0xB54BFB67;
constexpr std::uint32_t kSignatureKdb = 0xB54BFB65;
constexpr std::uint32_t kSignaturePreRelease = 0xB54BFB66;

enum FieldId : std::uint8_t {
    endOfHeader = 0,
    comment = 1,
    cipherId = 2,
    compressionFlags = 3,
    masterSeed = 4,
    transformSeed = 5,
    transformRounds = 6,
    encryptionIv = 7,
    protectedStreamKey = 8,
    streamStartBytes = 9,
    innerRandomStreamId = 10,
    kdfParameters = 11,
    publicCustomData = 12,
};

const QByteArray kCipherAes = QByteArray::fromHex("31c1f2e6bf714350be5805216afc5aff");
const QByteArray kCipherChaCha20 = QByteArray::fromHex("d6038a2b8b6f4cb5a524339a31dbb59a");
const QByteArray kKdfAes = QByteArray::fromHex("c9d9f39a628a4460bf740d08c18a4fea");
const QByteArray kKdfArgon2d = QByteArray::fromHex("ef636ddf8c29444b91f7a9a403e30a0c");
const QByteArray kKdfArgon2id = QByteArray::fromHex("9e298b1956db4773b23dfc3ec6f0a1e6");

[[noreturn]] void corruptHeader(const QString& message) { throw KdbxReaderError::corrupted(message); }
[[noreturn]] void refuse(const QString& message) { throw KdbxReaderError::unsupported(message); }

// Returns a copy, so the caller's value does not depend on the file buffer. `what` is the field
// name shown in the message.
QByteArray exactLength(QByteArrayView data, qsizetype length, const char* what) {
    if (data.size() != length)
        corruptHeader(QStringLiteral("Kopffeld %1 hat eine ungültige Länge (%2 Bytes)")
                          .arg(QLatin1String(what))
                          .arg(data.size()));
    return data.toByteArray();
}

std::uint32_t uint32Of(QByteArrayView data, const char* what) {
    const QByteArray bytes = exactLength(data, 4, what);
    KdbxByteReader reader(bytes);
    return reader.u32();
}

std::uint64_t uint64Of(QByteArrayView data, const char* what) {
    const QByteArray bytes = exactLength(data, 8, what);
    KdbxByteReader reader(bytes);
    return reader.u64();
}

// The typed key-value list of version 4 (KDF parameters).
struct VariantValue {
    std::uint8_t type = 0;
    QByteArray data;
};

// Reads entries of type, key length, key, value length and value until a type byte of 0. The
// length of a number is checked against its type here, which lets variantUint32 and variantUint64
// read without a test of their own.
QHash<QString, VariantValue> parseVariantDictionary(QByteArrayView bytes) {
    KdbxByteReader reader(bytes);
    const std::uint16_t version = reader.u16();
    // Only the high byte counts: 0x0105 is masked to 0x0100 and passes, 0x0200 is refused.
    if ((version & 0xFF00) > 0x0100)
        refuse(QStringLiteral("KDF-Parameter in unbekanntem Format (Version %1)").arg(version, 4, 16, QChar(u'0')));
    QHash<QString, VariantValue> items;
    for (;;) {
        const std::uint8_t type = reader.u8();
        if (type == 0)
            break;
        const std::int32_t keyLength = reader.i32();
        const QString key = QString::fromUtf8(reader.take(keyLength));
        const std::int32_t valueLength = reader.i32();
        const QByteArrayView value = reader.take(valueLength);
        const auto fixed = [&](qsizetype size) {
            if (value.size() != size)
                corruptHeader(QStringLiteral("KDF-Parameter %1 hat eine ungültige Länge").arg(key));
        };
        switch (type) {
            case 0x04:  // UInt32
            case 0x0C:  // Int32
                fixed(4);
                break;
            case 0x05:  // UInt64
            case 0x0D:  // Int64
                fixed(8);
                break;
            case 0x08:  // Bool
                fixed(1);
                break;
            case 0x18:  // String
            case 0x42:  // ByteArray
                break;
            default:
                corruptHeader(QStringLiteral("KDF-Parameter %1 hat einen unbekannten Typ").arg(key));
        }
        // A repeated key replaces the earlier value. The bytes are copied because `value` is only
        // a view into the input.
        items.insert(key, VariantValue{type, value.toByteArray()});
    }
    return items;
}

// A key present with another type is treated as missing. The reference points into `items` and
// holds only while that hash lives unchanged.
const VariantValue& required(const QHash<QString, VariantValue>& items, const char* key, std::uint8_t type) {
    const auto it = items.constFind(QLatin1String(key));
    if (it == items.constEnd() || it->type != type)
        corruptHeader(QStringLiteral("KDF-Parameter %1 fehlt").arg(QLatin1String(key)));
    return *it;
}

std::uint64_t variantUint64(const QHash<QString, VariantValue>& items, const char* key) {
    KdbxByteReader reader(required(items, key, 0x05).data);
    return reader.u64();
}

std::uint32_t variantUint32(const QHash<QString, VariantValue>& items, const char* key) {
    KdbxByteReader reader(required(items, key, 0x04).data);
    return reader.u32();
}

// An absent key gives an empty array, so the caller sees no difference between a missing and an
// empty value; a wrong type is still an error.
QByteArray optionalBytes(const QHash<QString, VariantValue>& items, const char* key) {
    const auto it = items.constFind(QLatin1String(key));
    if (it == items.constEnd())
        return {};
    if (it->type != 0x42)
        corruptHeader(QStringLiteral("KDF-Parameter %1 hat einen falschen Typ").arg(QLatin1String(key)));
    return it->data;
}

void checkAesRounds(std::uint64_t rounds) {
    if (rounds < 1 || rounds > kMaxAesKdfRounds)
        refuse(QStringLiteral("KDF-Runden außerhalb des erlaubten Bereichs (%1, erlaubt 1 bis %2)")
                   .arg(rounds)
                   .arg(kMaxAesKdfRounds));
}

// The UUID selects the method and with it the set of keys that must be present: R and S for
// AES-KDF; S, M, I, P and V for Argon2, with K and A optional.
KdbxKdfParams parseKdfParameters(QByteArrayView bytes) {
    const QHash<QString, VariantValue> items = parseVariantDictionary(bytes);
    const QByteArray uuid = required(items, "$UUID", 0x42).data;
    KdbxKdfParams kdf;
    if (uuid == kKdfAes) {
        kdf.kind = KdbxKdfKind::aesKdf;
        kdf.rounds = variantUint64(items, "R");
        checkAesRounds(kdf.rounds);
        kdf.seed = required(items, "S", 0x42).data;
        if (kdf.seed.size() != 32)
            corruptHeader(QStringLiteral("KDF-Startwert hat eine ungültige Länge"));
        return kdf;
    }
    if (uuid != kKdfArgon2d && uuid != kKdfArgon2id)
        refuse(QStringLiteral("Schlüsselableitung wird nicht unterstützt (nur AES-KDF und Argon2)"));
    kdf.kind = uuid == kKdfArgon2d ? KdbxKdfKind::argon2d : KdbxKdfKind::argon2id;
    kdf.seed = required(items, "S", 0x42).data;
    const std::uint64_t memoryBytes = variantUint64(items, "M");
    kdf.iterations = variantUint64(items, "I");
    kdf.parallelism = variantUint32(items, "P");
    kdf.version = variantUint32(items, "V");
    kdf.secret = optionalBytes(items, "K");
    kdf.associatedData = optionalBytes(items, "A");
    // M is in bytes and the limits are in KiB; a remainder is dropped, so 67108864 becomes 65536
    // and 67109000 does too.
    kdf.memoryKiB = memoryBytes / 1024;

    if (kdf.seed.size() < 8 || kdf.seed.size() > 1024)
        corruptHeader(QStringLiteral("Argon2-Salt hat eine ungültige Länge (%1 Bytes)").arg(kdf.seed.size()));
    if (kdf.version != 0x10 && kdf.version != 0x13)
        refuse(QStringLiteral("Argon2-Version %1 wird nicht unterstützt").arg(kdf.version, 0, 16));
    if (kdf.parallelism < 1 || kdf.parallelism > kMaxArgon2Parallelism)
        refuse(QStringLiteral("Argon2-Parallelität außerhalb des erlaubten Bereichs (%1, erlaubt 1 bis %2)")
                   .arg(kdf.parallelism)
                   .arg(kMaxArgon2Parallelism));
    if (kdf.iterations < 1 || kdf.iterations > kMaxArgon2Iterations)
        refuse(QStringLiteral("Argon2-Iterationen außerhalb des erlaubten Bereichs (%1, erlaubt 1 bis %2)")
                   .arg(kdf.iterations)
                   .arg(kMaxArgon2Iterations));
    const std::uint64_t physical = physicalMemoryKiB();
    // At most half of the machine's memory, capped at 4 GiB: with 6 GiB of physical memory the
    // limit is 3 GiB, with 16 GiB it is 4 GiB. A physical size of 0 leaves only the fixed cap.
    const std::uint64_t memoryLimit = physical == 0 ? kMaxArgon2MemoryKiB : std::min(kMaxArgon2MemoryKiB, physical / 2);
    // Argon2 needs at least 8 blocks of 1 KiB per lane, so a parallelism of 4 requires 32 KiB.
    const std::uint64_t memoryFloor = 8ULL * kdf.parallelism;
    if (kdf.memoryKiB < memoryFloor || kdf.memoryKiB > memoryLimit)
        refuse(QStringLiteral("Argon2-Speicher außerhalb des erlaubten Bereichs (%1 KiB, erlaubt %2 bis %3 KiB)")
                   .arg(memoryBytes / 1024)
                   .arg(memoryFloor)
                   .arg(memoryLimit));
    // The ranges checked above keep this product far below the 64-bit limit: at most 4194304 ×
    // 10000. It catches settings that pass each limit alone: 1048576 KiB with 32 passes just
    // reaches the maximum, with 33 it is refused.
    if (kdf.memoryKiB * kdf.iterations > kMaxArgon2WorkKiB)
        refuse(
            QStringLiteral("Argon2-Aufwand zu hoch (%1 KiB × %2 Durchläufe)").arg(kdf.memoryKiB).arg(kdf.iterations));
    return kdf;
}

}  // namespace

KdbxHeader parseKdbxHeader(QByteArrayView file) {
    KdbxByteReader reader(file);
    // Two 4-byte signatures and two 2-byte version numbers make up the 12 bytes read below.
    if (file.size() < 12)
        corruptHeader(QStringLiteral("keine KeePass-Datenbank (Datei zu kurz)"));
    const std::uint32_t signature1 = reader.u32();
    const std::uint32_t signature2 = reader.u32();
    if (signature1 != kSignature1)
        corruptHeader(QStringLiteral("keine KeePass-Datenbank (Dateikennung fehlt)"));
    // Tested before the general signature check so that a 1.x file is reported as unsupported, not
    // as damaged.
    if (signature2 == kSignatureKdb)
        refuse(QStringLiteral("KeePass-1.x-Datenbanken (.kdb) werden nicht unterstützt"));
    if (signature2 != kSignature2 && signature2 != kSignaturePreRelease)
        corruptHeader(QStringLiteral("keine KeePass-Datenbank (Dateikennung fehlt)"));

    KdbxHeader header;
    header.minorVersion = reader.u16();
    header.majorVersion = reader.u16();
    if (header.majorVersion != 3 && header.majorVersion != 4)
        refuse(QStringLiteral("KDBX-Version %1.%2 wird nicht unterstützt")
                   .arg(header.majorVersion)
                   .arg(header.minorVersion));
    const bool v4 = header.majorVersion == 4;

    // Optional, because 0 is a valid compression value and a valid stream id; absence must stay
    // distinguishable until the loop has ended. A field that occurs twice keeps its last value.
    std::optional<KdbxCipher> cipher;
    std::optional<std::uint32_t> compression;
    std::optional<QByteArray> aesSeed;
    std::optional<std::uint64_t> aesRounds;
    std::optional<std::uint32_t> innerStreamId;
    std::optional<KdbxKdfParams> kdf;
    bool ended = false;
    while (!ended) {
        const std::uint8_t id = reader.u8();
        // The width of the size depends on the version: a 16-byte IV field takes 1 + 4 + 16 = 21
        // bytes in version 4 and 1 + 2 + 16 = 19 in version 3. Reading the wrong width would shift
        // the fields that follow.
        const qint64 size = v4 ? static_cast<qint64>(reader.u32()) : static_cast<qint64>(reader.u16());
        const QByteArrayView data = reader.take(size);
        switch (id) {
            case endOfHeader:
                ended = true;
                break;
            case cipherId: {
                const QByteArray uuid = exactLength(data, 16, "CipherID");
                if (uuid == kCipherAes)
                    cipher = KdbxCipher::aes256;
                else if (uuid == kCipherChaCha20)
                    cipher = KdbxCipher::chacha20;
                else
                    refuse(
                        QStringLiteral("Verschlüsselungsverfahren wird nicht unterstützt (nur AES-256 und ChaCha20)"));
                break;
            }
            case compressionFlags:
                compression = uint32Of(data, "CompressionFlags");
                if (*compression > 1)
                    refuse(QStringLiteral("Kompressionsverfahren %1 wird nicht unterstützt").arg(*compression));
                break;
            case masterSeed:
                header.masterSeed = exactLength(data, 32, "MasterSeed");
                break;
            case transformSeed:
                aesSeed = exactLength(data, 32, "TransformSeed");
                break;
            case transformRounds:
                aesRounds = uint64Of(data, "TransformRounds");
                break;
            case encryptionIv:
                // The length cannot be judged yet, since it depends on the cipher and that field
                // may come later.
                header.encryptionIv = data.toByteArray();
                break;
            case protectedStreamKey:
                if (data.isEmpty() || data.size() > 256)
                    corruptHeader(QStringLiteral("Kopffeld ProtectedStreamKey hat eine ungültige Länge"));
                header.protectedStreamKey = data.toByteArray();
                break;
            case streamStartBytes:
                header.streamStartBytes = exactLength(data, 32, "StreamStartBytes");
                break;
            case innerRandomStreamId:
                innerStreamId = uint32Of(data, "InnerRandomStreamID");
                break;
            case kdfParameters:
                // A version 3 file takes its settings from TransformSeed and TransformRounds, so
                // this field is passed over there.
                if (v4)
                    kdf = parseKdfParameters(data);
                break;
            default:  // comment, public custom data and fields of later versions carry nothing needed here
                break;
        }
    }
    // Later steps rely on this position: the version 4 hash and MAC cover exactly the bytes before
    // it, and a version 3 payload starts at it.
    header.length = reader.position();

    if (!cipher || !compression || header.masterSeed.isEmpty() || header.encryptionIv.isEmpty())
        corruptHeader(QStringLiteral("Kopfdaten unvollständig"));
    header.cipher = *cipher;
    header.gzip = *compression == 1;
    const qsizetype ivLength = header.cipher == KdbxCipher::aes256 ? 16 : 12;
    if (header.encryptionIv.size() != ivLength)
        corruptHeader(QStringLiteral("Kopffeld EncryptionIV hat eine ungültige Länge (%1 Bytes)")
                          .arg(header.encryptionIv.size()));

    if (v4) {
        if (!kdf)
            corruptHeader(QStringLiteral("Kopfdaten unvollständig (KDF-Parameter fehlen)"));
        header.kdf = *kdf;
        // The SHA-256 of the header follows it; its HMAC (after it) needs the key.
        KdbxByteReader after(file, header.length);
        const QByteArrayView storedHash = after.take(32);
        // No key goes into this hash, so it shows damage but says nothing about the password.
        if (kdbxSha256(file.first(header.length)) != storedHash)
            corruptHeader(QStringLiteral("Prüfsumme der Kopfdaten stimmt nicht"));
        // Steps over the stored HMAC without comparing it; decryptV4 compares it once the key
        // exists.
        after.take(32);
    } else {
        // Version 4 keeps the inner stream's id and key inside the encrypted payload, so these
        // fields are demanded only here.
        if (!aesSeed || !aesRounds || header.protectedStreamKey.isEmpty() || header.streamStartBytes.isEmpty() ||
            !innerStreamId)
            corruptHeader(QStringLiteral("Kopfdaten unvollständig"));
        header.kdf.kind = KdbxKdfKind::aesKdf;
        header.kdf.seed = *aesSeed;
        header.kdf.rounds = *aesRounds;
        checkAesRounds(header.kdf.rounds);
        // Checked before the cast, so that innerStream only holds one of the enum's named values.
        if (*innerStreamId != 0 && *innerStreamId != 2 && *innerStreamId != 3)
            refuse(
                QStringLiteral("Schutzverfahren %1 für geschützte Felder wird nicht unterstützt").arg(*innerStreamId));
        header.innerStream = static_cast<KdbxInnerStream>(*innerStreamId);
    }
    return header;
}

}  // namespace lockmere
