#pragma once

// Writes small KeePass databases for the reader's tests, straight from the file-format
// description and with its own crypto calls (libsodium streams, raw OpenSSL), so that a
// mistake in the reader's primitives does not cancel out. Minimal key-transformation
// parameters keep the tests fast.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace lockmere::test {

struct KdbxFixtureEntry {
    QList<std::pair<QString, QString>> strings;  // key, value in stored order
    QStringList protectedKeys{QStringLiteral("Password")};
    std::optional<qint64> creationMs;
    std::optional<qint64> modifiedMs;
    QList<KdbxFixtureEntry> history;

    KdbxFixtureEntry& add(const QString& key, const QString& value) {
        strings.append({key, value});
        return *this;
    }
};

struct KdbxFixtureGroup {
    QString name;
    QList<KdbxFixtureEntry> entries;
    QList<KdbxFixtureGroup> groups;
};

struct KdbxFixtureOptions {
    enum class Kdf { aes, argon2d, argon2id };
    enum class Cipher { aes, chacha20 };
    int majorVersion = 4;
    Kdf kdf = Kdf::argon2d;
    Cipher cipher = Cipher::aes;
    bool gzip = true;
    std::uint64_t aesRounds = 10;
    std::uint64_t argon2MemoryBytes = 64 * 1024;
    std::uint64_t argon2Iterations = 2;
    std::uint32_t argon2Parallelism = 1;
    // Inner protected-value cipher: 2 Salsa20, 3 ChaCha20 (default: 2 for version 3, 3 for 4).
    std::optional<std::uint32_t> innerStream;
    int blockSize = 1024 * 1024;  // payload block size (small values give several blocks)

    // Values written into the header in place of the real ones (the payload is still made
    // with the real ones), for refusal tests.
    std::optional<std::uint64_t> headerAesRounds;
    std::optional<std::uint64_t> headerArgon2MemoryBytes;
    std::optional<std::uint64_t> headerArgon2Iterations;
    std::optional<std::uint32_t> headerArgon2Parallelism;
    std::optional<std::uint32_t> headerArgon2Version;
};

struct KdbxFixture {
    QByteArray bytes;
    qsizetype headerLength = 0;  // v4: without the hash and HMAC that follow
};

KdbxFixture writeKdbx(const KdbxFixtureGroup& root, const QString& password, const KdbxFixtureOptions& options = {});

// A database whose XML `writeXml` hands to the sink piece by piece (plain values only): hostile
// files of hundreds of megabytes of XML are compressed as they are written, never held whole.
using XmlSink = std::function<void(QByteArrayView)>;
using XmlWriter = std::function<void(const XmlSink&)>;
KdbxFixture writeKdbxXml(const XmlWriter& writeXml, const QString& password, const KdbxFixtureOptions& options = {});

// Hostile databases for the import limits, written piece by piece: one entry with a note of
// `characters` characters (compressed a thousandfold), and `entries` entries of `fields` custom
// fields each.
XmlWriter hugeValueXml(qint64 characters);
XmlWriter manyFieldsXml(qint64 entries, qint64 fields);

// A database with the cases the mapping cares about: a root group "Datenbank" with an entry,
// "Internet" with an entry that has a history, TOTP fields and custom fields, "Internet /
// E-Mail", a nameless group and the recycle bin.
KdbxFixtureGroup sampleDatabase();

}  // namespace lockmere::test
