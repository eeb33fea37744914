/*
 * Builds complete KeePass files of version 3 or 4 in memory, along with the sample and oversized
 * databases that tests feed into them. Both public writers go through one assembly routine, which
 * lays out the header, derives the keys, collects the XML through a sink and then splits,
 * authenticates and encrypts it in the order the version demands. A single key stream masks the
 * protected values, so they have to be masked in the order in which they stand in the XML. The
 * oversized databases are functions that push text into the sink, which lets compression keep up
 * with them.
 */
#include "tests/integration/import/KdbxTestWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QXmlStreamWriter>

#include <argon2.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace lockmere::test {

namespace {

// Seeds, IVs, stream keys and UUIDs come from here, so two files made from the same input differ
// in their bytes. Tests can compare what is read back, but not the files themselves.
QByteArray random(int size) {
    QByteArray bytes(size, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), size);
    return bytes;
}

// Writes the low `size` bytes of the value, lowest byte first, whatever the byte order of the
// machine: le(1000, 4) gives E8 03 00 00. Higher bytes are dropped silently, so `size` has to fit
// the value, and 8 is the largest useful size.
QByteArray le(std::uint64_t value, int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

QByteArray sha256(const QByteArray& data) {
    QByteArray out(32, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray sha512(const QByteArray& data) {
    QByteArray out(64, '\0');
    SHA512(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// Takes the key at its full length: the version 4 code passes 64-byte SHA-512 results, while the
// tag that comes out has 32 bytes.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    QByteArray out(32, '\0');
    unsigned int length = 32;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
         reinterpret_cast<unsigned char*>(out.data()), &length);
    return out;
}

// Deflates pieces as they come, so that a fixture of hundreds of megabytes of XML is never held.
class GzipStream {
public:
    // Window bits of 31 are the largest window (15) plus 16, which makes zlib write a gzip header
    // and trailer in place of its own zlib wrapper.
    GzipStream() { deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY); }
    ~GzipStream() { deflateEnd(&stream_); }
    void feed(QByteArrayView piece) { run(piece, Z_NO_FLUSH); }
    // Ends the stream and moves the result out, so it can be called once, after the last feed().
    // Without the Z_FINISH pass the data still buffered in zlib and the gzip trailer would be
    // absent.
    QByteArray finish() {
        run({}, Z_FINISH);
        return std::move(out_);
    }

private:
    // Runs deflate until it has taken the whole piece. A completely filled buffer may mean that
    // more output is waiting, so the loop goes round again; when finishing, it also goes on until
    // zlib reports the end of the stream.
    void run(QByteArrayView piece, int flush) {
        // zlib's input pointer is not const here, hence the cast; deflate only reads from it. The
        // piece needs to stay alive just for this call, because the loop leaves no input behind.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream_.avail_in = static_cast<uInt>(piece.size());
        char buffer[64 * 1024];
        int rc = Z_OK;
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer);
            stream_.avail_out = sizeof buffer;
            rc = deflate(&stream_, flush);
            // What deflate wrote is the buffer size less the space left over, which can be nothing
            // at all when a small piece stays inside zlib.
            out_.append(buffer, static_cast<qsizetype>(sizeof buffer - stream_.avail_out));
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    z_stream stream_{};
    QByteArray out_;
};

// Encrypts in one go with the cipher given. An empty IV is passed as null, which is what ECB
// needs. Without padding the data must be a multiple of the 16-byte AES block, or the final step
// fails.
QByteArray evpCipher(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& data,
                     bool padding) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData()));
    EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0);
    // CBC padding adds 1 to 16 bytes, so 32 spare bytes are enough. The buffer is cut to the real
    // length at the end: 100 bytes of padded input become 112.
    QByteArray out(data.size() + 32, '\0');
    int a = 0;
    int b = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &a,
                      reinterpret_cast<const unsigned char*>(data.constData()), static_cast<int>(data.size()));
    // The final step writes the last padded block directly behind the `a` bytes that the update
    // produced.
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + a, &b);
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(a + b);
    return out;
}

// ChaCha20 with a 96-bit nonce and counter 0, via libsodium.
QByteArray chacha20(const QByteArray& key, const QByteArray& nonce, const QByteArray& data) {
    QByteArray out(data.size(), '\0');
    crypto_stream_chacha20_ietf_xor(
        reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<unsigned long long>(data.size()), reinterpret_cast<const unsigned char*>(nonce.constData()),
        reinterpret_cast<const unsigned char*>(key.constData()));
    return out;
}

// Turns the password into the 32-byte key that the slow key derivation yields. It uses the real
// parameters of the options and not the header overrides, so a file with an override announces
// other costs than those its key was made with.
QByteArray transformedKey(const QString& password, const KdbxFixtureOptions& o, const QByteArray& seed) {
    // Hashed twice because the format first hashes each key component and then the joined hashes;
    // with a password as the sole component, the second hash covers just the first.
    const QByteArray composite = sha256(sha256(password.toUtf8()));
    if (o.kdf == KdbxFixtureOptions::Kdf::aes) {
        QByteArray block = composite;
        // The 32 bytes are two AES blocks, encrypted again and again under the seed as the key.
        // Padding has to stay off, or the data would grow by 16 bytes in each round. With 0 rounds
        // the composite goes straight into the last hash.
        for (std::uint64_t i = 0; i < o.aesRounds; ++i)
            block = evpCipher(EVP_aes_256_ecb(), seed, {}, block, false);
        return sha256(block);
    }
    QByteArray out(32, '\0');
    // The options and the file give the memory in bytes, while argon2 wants KiB: the default of
    // 65536 becomes 64. Argon2 refuses less than 8 KiB per lane, which ends in the exception
    // below.
    const auto memoryKiB = static_cast<uint32_t>(o.argon2MemoryBytes / 1024);
    const int rc = o.kdf == KdbxFixtureOptions::Kdf::argon2d
                       ? argon2d_hash_raw(static_cast<uint32_t>(o.argon2Iterations), memoryKiB, o.argon2Parallelism,
                                          composite.constData(), 32, seed.constData(), static_cast<size_t>(seed.size()),
                                          out.data(), 32)
                       : argon2id_hash_raw(static_cast<uint32_t>(o.argon2Iterations), memoryKiB, o.argon2Parallelism,
                                           composite.constData(), 32, seed.constData(),
                                           static_cast<size_t>(seed.size()), out.data(), 32);
    if (rc != ARGON2_OK)
        throw std::runtime_error("argon2");
    return out;
}

// Key stream of the protected values, long enough for every test database.
class ProtectedStream {
public:
    // Makes the first 65536 bytes of key stream in advance by encrypting zeros, since XOR with
    // zero leaves the bare stream. All protected values of a database together have to fit into
    // this length.
    ProtectedStream(std::uint32_t kind, const QByteArray& key) : stream_(1 << 16, '\0') {
        QByteArray zeros(stream_.size(), '\0');
        if (kind == 3) {
            // One SHA-512 of the stream key supplies both parts for ChaCha20: bytes 0 to 31 are
            // the key and bytes 32 to 43 the nonce. The remaining 20 bytes are not used.
            const QByteArray hash = sha512(key);
            stream_ = chacha20(hash.left(32), hash.mid(32, 12), zeros);
        } else {
            const QByteArray streamKey = sha256(key);
            // This nonce is the same for every file that uses Salsa20; the streams differ because
            // the stream key is random.
            const unsigned char nonce[8] = {0xE8, 0x30, 0x09, 0x4B, 0x97, 0x20, 0x5D, 0x2A};
            crypto_stream_salsa20(reinterpret_cast<unsigned char*>(stream_.data()),
                                  static_cast<unsigned long long>(stream_.size()), nonce,
                                  reinterpret_cast<const unsigned char*>(streamKey.constData()));
        }
    }
    // XORs the value with the next unused bytes of the stream and moves the position on, so the
    // same text gives other bytes the second time. In the sample database the bank password takes
    // 17 bytes (0 to 16 of the stream), and "mail-pw" then takes 17 to 23. An empty value uses
    // none.
    QByteArray protect(const QByteArray& plain) {
        QByteArray out = plain;
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = static_cast<char>(out[i] ^ stream_[used_++]);
        return out;
    }

private:
    QByteArray stream_;
    qsizetype used_ = 0;
};

// Version 3 stores times as ISO text in UTC, such as 2021-03-04T05:06:07Z. Version 4 stores the
// seconds since the start of year 1 as 8 little-endian bytes in Base64.
QString timeText(qint64 ms, int majorVersion) {
    if (majorVersion == 3)
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
    // The constant is the number of seconds from 0001-01-01 to 1970-01-01. For 2021-03-04 05:06:07
    // UTC, 1614834367 becomes 63750431167. Milliseconds are lost.
    const qint64 seconds = ms / 1000 + 62'135'596'800LL;
    return QString::fromLatin1(le(static_cast<std::uint64_t>(seconds), 8).toBase64());
}

// Writes one entry and, through itself, its older states. Times that are not set leave their
// element out, but Times itself is still there, possibly empty.
void writeEntry(QXmlStreamWriter& xml, const KdbxFixtureEntry& entry, int major, ProtectedStream& stream) {
    xml.writeStartElement(QStringLiteral("Entry"));
    xml.writeTextElement(QStringLiteral("UUID"), QString::fromLatin1(random(16).toBase64()));
    xml.writeStartElement(QStringLiteral("Times"));
    if (entry.creationMs)
        xml.writeTextElement(QStringLiteral("CreationTime"), timeText(*entry.creationMs, major));
    if (entry.modifiedMs)
        xml.writeTextElement(QStringLiteral("LastModificationTime"), timeText(*entry.modifiedMs, major));
    xml.writeEndElement();
    for (const auto& [key, value] : entry.strings) {
        xml.writeStartElement(QStringLiteral("String"));
        xml.writeTextElement(QStringLiteral("Key"), key);
        xml.writeStartElement(QStringLiteral("Value"));
        if (entry.protectedKeys.contains(key)) {
            xml.writeAttribute(QStringLiteral("Protected"), QStringLiteral("True"));
            // The UTF-8 bytes are masked first and then turned into Base64, as the masked bytes
            // are no valid text. A reader undoes this in reverse and has to take the same stretch
            // of the key stream.
            xml.writeCharacters(QString::fromLatin1(stream.protect(value.toUtf8()).toBase64()));
        } else {
            xml.writeCharacters(value);
        }
        xml.writeEndElement();
        xml.writeEndElement();
    }
    if (!entry.history.isEmpty()) {
        xml.writeStartElement(QStringLiteral("History"));
        // The older states come after the strings of the current entry, so their protected values
        // take later key stream bytes. Moving this block above the strings would still give a
        // readable file, because masking and writing happen together.
        for (const KdbxFixtureEntry& old : entry.history)
            writeEntry(xml, old, major, stream);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Entries come before subgroups, and each subgroup is written in full before the next. The shared
// stream therefore advances depth first, just as the text runs.
void writeGroup(QXmlStreamWriter& xml, const KdbxFixtureGroup& group, int major, ProtectedStream& stream) {
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), QString::fromLatin1(random(16).toBase64()));
    xml.writeTextElement(QStringLiteral("Name"), group.name);
    xml.writeTextElement(QStringLiteral("Notes"), QString());
    for (const KdbxFixtureEntry& entry : group.entries)
        writeEntry(xml, entry, major, stream);
    for (const KdbxFixtureGroup& child : group.groups)
        writeGroup(xml, child, major, stream);
    xml.writeEndElement();
}

QByteArray databaseXml(const KdbxFixtureGroup& root, int major, ProtectedStream& stream) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // Puts line breaks and indentation between the elements, so a reader of these files also meets
    // text that consists of white space alone.
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("fixture"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), QStringLiteral("Test"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    writeGroup(xml, root, major, stream);
    xml.writeStartElement(QStringLiteral("DeletedObjects"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// A field is its id, the length and the data. The length has 4 bytes in version 4 and 2 in version
// 3, which limits a version 3 field to 65535 bytes.
void headerField(QByteArray& header, int major, std::uint8_t id, const QByteArray& data) {
    header.append(static_cast<char>(id));
    header.append(le(static_cast<std::uint64_t>(data.size()), major == 4 ? 4 : 2));
    header.append(data);
}

// Adds one item to the version 4 dictionary of key derivation parameters: type, key length, key,
// value length, value. The caller has to supply a value as wide as the type says: 4 bytes for
// 0x04, 8 for 0x05 and raw bytes for 0x42.
void variant(QByteArray& dict, std::uint8_t type, const QByteArray& key, const QByteArray& value) {
    dict.append(static_cast<char>(type));
    dict.append(le(static_cast<std::uint64_t>(key.size()), 4));
    dict.append(key);
    dict.append(le(static_cast<std::uint64_t>(value.size()), 4));
    dict.append(value);
}

}  // namespace

namespace {

using XmlSource = std::function<void(ProtectedStream&, const XmlSink&)>;

// Shared by both writers. `writeXml` is called once, after the version 4 inner header, and has to
// hand over the whole XML before it returns.
KdbxFixture assemble(const XmlSource& writeXml, const QString& password, const KdbxFixtureOptions& o) {
    const int major = o.majorVersion;
    const bool aes = o.cipher == KdbxFixtureOptions::Cipher::aes;
    const QByteArray masterSeed = random(32);
    const QByteArray seed = random(32);
    // AES in CBC mode takes an IV as long as its block, 16 bytes, and ChaCha20 a nonce of 12.
    const QByteArray iv = random(aes ? 16 : 12);
    const std::uint32_t innerKind = o.innerStream.value_or(major == 3 ? 2 : 3);
    const QByteArray streamKey = random(major == 3 ? 32 : 64);
    const QByteArray startBytes = random(32);

    // Two signature words, then the minor version before the major one, each in 2 bytes: version 3
    // files are marked 3.1 and version 4 files 4.0.
    QByteArray header = le(0x9AA2D903, 4) + le(0xB54BFB67, 4) + le(major == 3 ? 1 : 0, 2) + le(major, 2);
    headerField(header, major, 2,
                aes ? QByteArray::fromHex("31c1f2e6bf714350be5805216afc5aff")
                    : QByteArray::fromHex("d6038a2b8b6f4cb5a524339a31dbb59a"));
    headerField(header, major, 3, le(o.gzip ? 1 : 0, 4));
    headerField(header, major, 4, masterSeed);
    // Version 3 keeps the key derivation values, the stream key and its kind in the readable outer
    // header. Version 4 puts the derivation values into one dictionary field and moves the stream
    // key and kind into the encrypted payload.
    if (major == 3) {
        headerField(header, major, 5, seed);
        headerField(header, major, 6, le(o.headerAesRounds.value_or(o.aesRounds), 8));
        headerField(header, major, 7, iv);
        headerField(header, major, 8, streamKey);
        headerField(header, major, 9, startBytes);
        headerField(header, major, 10, le(innerKind, 4));
    } else {
        headerField(header, major, 7, iv);
        QByteArray dict = le(0x0100, 2);
        if (o.kdf == KdbxFixtureOptions::Kdf::aes) {
            variant(dict, 0x42, "$UUID", QByteArray::fromHex("c9d9f39a628a4460bf740d08c18a4fea"));
            variant(dict, 0x05, "R", le(o.headerAesRounds.value_or(o.aesRounds), 8));
            variant(dict, 0x42, "S", seed);
        } else {
            variant(
                dict, 0x42, "$UUID",
                QByteArray::fromHex(o.kdf == KdbxFixtureOptions::Kdf::argon2d ? "ef636ddf8c29444b91f7a9a403e30a0c"
                                                                              : "9e298b1956db4773b23dfc3ec6f0a1e6"));
            variant(dict, 0x42, "S", seed);
            variant(dict, 0x04, "P", le(o.headerArgon2Parallelism.value_or(o.argon2Parallelism), 4));
            variant(dict, 0x05, "M", le(o.headerArgon2MemoryBytes.value_or(o.argon2MemoryBytes), 8));
            variant(dict, 0x05, "I", le(o.headerArgon2Iterations.value_or(o.argon2Iterations), 8));
            // 0x13 is the version that the argon2 raw hash functions work with, so the default
            // matches the key actually derived.
            variant(dict, 0x04, "V", le(o.headerArgon2Version.value_or(0x13), 4));
        }
        // A zero byte where the next item's type would stand closes the dictionary.
        dict.append('\0');
        headerField(header, major, 11, dict);
    }
    // Field 0 ends the header. It is counted in headerLength and covered by the version 4 hash and
    // HMAC, so further fields have to be added above it.
    headerField(header, major, 0, QByteArray("\r\n\r\n"));

    const QByteArray transformed = transformedKey(password, o, seed);
    ProtectedStream stream(innerKind, streamKey);
    // The payload before encryption: (for version 4 the inner header and) the XML, compressed
    // as it is written when the options say so.
    GzipStream gzipped;
    QByteArray plainPayload;
    const XmlSink sink = [&](QByteArrayView piece) {
        if (o.gzip)
            gzipped.feed(piece);
        else
            plainPayload.append(piece);
    };
    if (major != 3) {
        QByteArray inner;
        // Inner header items have a 1-byte id and a 4-byte length: the stream kind, the stream
        // key, and an empty item 0 as the end. It goes through the sink ahead of the XML, so it is
        // compressed along with it.
        inner += '\x01' + le(4, 4) + le(innerKind, 4);
        inner += '\x02' + le(static_cast<std::uint64_t>(streamKey.size()), 4) + streamKey;
        inner += '\x00' + le(0, 4);
        sink(inner);
    }
    writeXml(stream, sink);
    // Taken only after writeXml has returned, because finish() closes the compressed stream.
    const QByteArray payloadBytes = o.gzip ? gzipped.finish() : plainPayload;
    const QByteArray key = sha256(masterSeed + transformed);
    KdbxFixture fixture;
    fixture.headerLength = header.size();

    if (major == 3) {
        const QByteArray& payload = payloadBytes;
        QByteArray blocks;
        std::uint32_t index = 0;
        // Version 3 cuts the payload before encryption and puts a SHA-256 in front of each block.
        // With 2500 bytes and a block size of 1000 the blocks hold 1000, 1000 and 500 bytes under
        // the indexes 0 to 2. The block size must be above 0, since the offset moves on by it.
        for (qsizetype offset = 0; offset < payload.size(); offset += o.blockSize) {
            const QByteArray data = payload.mid(offset, o.blockSize);
            blocks += le(index++, 4) + sha256(data) + le(static_cast<std::uint64_t>(data.size()), 4) + data;
        }
        // The end block carries the next index, a hash of 32 zero bytes and the size 0. An empty
        // payload consists of this block alone.
        blocks += le(index, 4) + QByteArray(32, '\0') + le(0, 4);
        // The random start bytes are also in the header, so a reader can compare them after
        // decrypting and notice a wrong key before it looks at any block.
        const QByteArray plain = startBytes + blocks;
        const QByteArray encrypted =
            aes ? evpCipher(EVP_aes_256_cbc(), key, iv, plain, true) : chacha20(key, iv, plain);
        fixture.bytes = header + encrypted;
        return fixture;
    }

    const QByteArray& plain = payloadBytes;
    // Version 4 encrypts first and cuts the result into blocks afterwards, the reverse of version
    // 3, so each block can be checked before it is decrypted.
    const QByteArray encrypted = aes ? evpCipher(EVP_aes_256_cbc(), key, iv, plain, true) : chacha20(key, iv, plain);
    // The appended byte 1 and the longer hash keep the HMAC key apart from the encryption key,
    // though both come from the same master seed and transformed key.
    const QByteArray hmacBase = sha512(masterSeed + transformed + QByteArray(1, '\x01'));
    const auto blockKey = [&](std::uint64_t index) { return sha512(le(index, 8) + hmacBase); };
    // The plain hash shows damage without the password, the HMAC shows a wrong password or a
    // changed header. Its key uses the highest 64-bit index, which no data block reaches.
    QByteArray out = header + sha256(header) + hmacSha256(blockKey(~0ULL), header);
    std::uint64_t index = 0;
    // When the length is an exact multiple of the block size, the last round starts right at the
    // end, finds no data and stops without using up an index: 2000 bytes in blocks of 1000 give
    // the blocks 0 and 1, and the end block gets index 2.
    for (qsizetype offset = 0; offset <= encrypted.size(); offset += o.blockSize) {
        const QByteArray data = encrypted.mid(offset, o.blockSize);
        if (data.isEmpty())
            break;
        const QByteArray size = le(static_cast<std::uint64_t>(data.size()), 4);
        // The index is part of both the key and the signed bytes but is not stored, so a reader
        // counts along and blocks in the wrong order fail the check.
        out += hmacSha256(blockKey(index), le(index, 8) + size + data) + size + data;
        ++index;
    }
    out += hmacSha256(blockKey(index), le(index, 8) + le(0, 4)) + le(0, 4);
    fixture.bytes = out;
    return fixture;
}

}  // namespace

// Builds the whole XML in memory and passes it on as a single piece, which suits small trees;
// writeKdbxXml is the way for large ones.
KdbxFixture writeKdbx(const KdbxFixtureGroup& root, const QString& password, const KdbxFixtureOptions& o) {
    return assemble(
        [&](ProtectedStream& stream, const XmlSink& sink) { sink(databaseXml(root, o.majorVersion, stream)); },
        password, o);
}

KdbxFixture writeKdbxXml(const XmlWriter& writeXml, const QString& password, const KdbxFixtureOptions& options) {
    return assemble([&](ProtectedStream&, const XmlSink& sink) { writeXml(sink); }, password, options);
}

// Tests may rely on the exact names, values and nesting here, so a change to one of them can alter
// what they expect.
KdbxFixtureGroup sampleDatabase() {
    const qint64 created = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC).toMSecsSinceEpoch();
    const qint64 modified = QDateTime(QDate(2023, 8, 9), QTime(10, 11, 12), Qt::UTC).toMSecsSinceEpoch();

    KdbxFixtureEntry bank;
    bank.add(QStringLiteral("Title"), QStringLiteral("Sparkasse"))
        .add(QStringLiteral("UserName"), QStringLiteral("anna"))
        .add(QStringLiteral("Password"), QStringLiteral("Pässwört-ß-€"))
        .add(QStringLiteral("URL"), QStringLiteral("https://sparkasse.de"))
        .add(QStringLiteral("Notes"), QStringLiteral("Zeile 1\nZeile 2"));
    bank.creationMs = created;
    bank.modifiedMs = modified;

    KdbxFixtureEntry oldMail;
    oldMail.add(QStringLiteral("Title"), QStringLiteral("Mail alt"))
        .add(QStringLiteral("Password"), QStringLiteral("altes-geheimnis"));
    KdbxFixtureEntry mail;
    mail.add(QStringLiteral("Title"), QStringLiteral("Mail"))
        .add(QStringLiteral("UserName"), QStringLiteral("anna@example.org"))
        .add(QStringLiteral("Password"), QStringLiteral("mail-pw"))
        .add(QStringLiteral("otp"),
             QStringLiteral("otpauth://totp/Mail:anna?secret=JBFHX9CSUMMI2IFV&digits=8&period=60"))
        .add(QStringLiteral("Kundennummer"), QStringLiteral("12345"))
        .add(QStringLiteral("API Token"), QStringLiteral("tok-1"))
        .add(QStringLiteral("Leer"), QString());
    // Replaces the default list instead of adding to it, so "Password" has to be named again to
    // stay protected. The older state keeps the default.
    mail.protectedKeys = {QStringLiteral("Password"), QStringLiteral("API Token")};
    mail.creationMs = created;
    mail.history = {oldMail};

    // Has an empty title and a TOTP secret in a field of its own, in lower case with spaces, with
    // the settings beside it. The mail entry carries an otpauth address instead, so both notations
    // occur.
    KdbxFixtureEntry seed;
    seed.add(QStringLiteral("Title"), QString())
        .add(QStringLiteral("UserName"), QStringLiteral("seed-user"))
        .add(QStringLiteral("Password"), QStringLiteral("seed-pw"))
        .add(QStringLiteral("TOTP Seed"), QStringLiteral("jbsw y3dp ehpk 3pxp"))
        .add(QStringLiteral("TOTP Settings"), QStringLiteral("60;8"));

    KdbxFixtureEntry skipped;  // no title, user name or password
    skipped.add(QStringLiteral("URL"), QStringLiteral("https://nur-url.example"))
        .add(QStringLiteral("Notes"), QStringLiteral("nur Notizen"));

    KdbxFixtureEntry deleted;
    deleted.add(QStringLiteral("Title"), QStringLiteral("Gelöscht"))
        .add(QStringLiteral("Password"), QStringLiteral("x"));

    KdbxFixtureEntry nameless;
    nameless.add(QStringLiteral("Title"), QStringLiteral("Ohne Gruppenname"));
    nameless.add(QStringLiteral("Password"), QStringLiteral("y"));

    KdbxFixtureGroup email{QStringLiteral("E-Mail"), {seed, skipped}, {}};
    KdbxFixtureGroup internet{QStringLiteral("Internet"), {mail}, {email}};
    KdbxFixtureGroup unnamed{QString(), {nameless}, {}};
    // An ordinary group in the file: the Meta element written above names no recycle bin, so only
    // the group name tells it apart.
    KdbxFixtureGroup bin{QStringLiteral("Papierkorb"), {deleted}, {}};
    return KdbxFixtureGroup{QStringLiteral("Datenbank"), {bank}, {internet, unnamed, bin}};
}

namespace {

// Hands `piece` to the sink `times` times, in buffers of about 64 KiB.
void repeatPiece(const XmlSink& sink, const QByteArray& piece, qint64 times) {
    // At least one piece per buffer, even if a piece is longer than 64 KiB, and no division by
    // zero for an empty one. The 48-byte custom field fits 1365 times, so 3000 fields go out as
    // 1365, 1365 and 270.
    const qint64 perBuffer = std::max<qint64>(1, 65536 / std::max<qsizetype>(1, piece.size()));
    const QByteArray buffer = piece.repeated(perBuffer);
    for (; times >= perBuffer; times -= perBuffer)
        sink(buffer);
    if (times > 0)
        sink(piece.repeated(times));
}

// Leaves KeePassFile, Root and Group open, and the tail closes them, so a generator has to send
// both with whole entries in between.
const QByteArray kHostileHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><KeePassFile><Meta></Meta><Root><Group>"
    "<Name>Gruppe</Name>";
const QByteArray kHostileTail = "</Group></Root></KeePassFile>";

}  // namespace

// Returns a function that holds its own copy of the count, so it can be run later. The title
// before the long note makes this an entry with a name; 100000 characters arrive as 65536 and then
// 34464.
XmlWriter hugeValueXml(qint64 characters) {
    return [characters](const XmlSink& sink) {
        sink(kHostileHead + "<Entry><String><Key>Title</Key><Value>T</Value></String><String><Key>Notes</Key><Value>");
        repeatPiece(sink, "a", characters);
        sink("</Value></String></Entry>" + kHostileTail);
    };
}

// Every custom field of an entry has the same key, so this also tries out repeated names. With 0
// fields an entry has just its title, and with 0 entries the group stays empty.
XmlWriter manyFieldsXml(qint64 entries, qint64 fields) {
    return [entries, fields](const XmlSink& sink) {
        sink(kHostileHead);
        for (qint64 i = 0; i < entries; ++i) {
            sink("<Entry><String><Key>Title</Key><Value>T</Value></String>");
            repeatPiece(sink, "<String><Key>Feld</Key><Value>x</Value></String>", fields);
            sink("</Entry>");
        }
        sink(kHostileTail);
    };
}

}  // namespace lockmere::test
