/*
 * Writes KDBX databases with the test writer, reads them back through the importer and compares
 * the resulting vault entries or German error texts. The reader tests build their bytes with
 * writeKdbx or by hand, then pass them to _readKdbx, through runTask where entries are expected
 * and through kdbxFailure where a refusal is. Damaged files are made by flipping or cutting bytes
 * of a good one. The mapper tests need no file and feed tables to _mapKdbxEntry, parseKdbxOtp and
 * _applyKdbxTotpSettings directly. Table loops mostly set a SCOPED_TRACE, so a failure names its
 * case.
 */
#include "app/core/errors/Exceptions.h"
#include "app/core/time/Clock.h"
#include "app/integration/import/KdbxEntryMapper.h"
#include "app/integration/import/KdbxImport.h"
#include "app/integration/import/kdbx/KdbxHeader.h"
#include "app/integration/import/kdbx/KdbxReader.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"
#include "tests/integration/import/KdbxTestWriter.h"
#include "tests/support/Failures.h"
#include "tests/support/FakeTime.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::KdbxFixtureEntry;
using test::KdbxFixtureGroup;
using test::KdbxFixtureOptions;
using test::runTask;
using test::writeKdbx;

// The "ä" makes the key depend on the text encoding: writer and reader must turn the password into
// the same bytes or nothing opens.
const QString kKdbxPassword = QStringLiteral("Geheim-ä-123");

// Returns the first match as a pointer into the list, so it is valid only while that list lives
// unchanged. An unknown title gives nullptr, which callers assert against before using the entry.
const VaultEntry* byTitle(const QList<VaultEntry>& entries, const QString& title) {
    for (const VaultEntry& entry : entries) {
        if (entry.title == title)
            return &entry;
    }
    return nullptr;
}

// Runs the read for its failure and returns the text of the KdbxImportException, so that tests can
// compare wording and not just the type.
QString kdbxFailure(const QByteArray& bytes, const QString& password) {
    return test::messageOf<KdbxImportException>(_readKdbx(bytes, password));
}

struct Variant {
    const char* name;
    KdbxFixtureOptions options;
};

// Each variant is a copy of a base with a few options changed, so the list covers both major
// versions, three key derivations, two ciphers, two inner streams and both compression settings
// without trying every combination. A new reader path needs an entry here to be covered by the
// round trip and wrong-password tests.
std::vector<Variant> variants() {
    std::vector<Variant> list;
    KdbxFixtureOptions v3;
    v3.majorVersion = 3;
    v3.kdf = KdbxFixtureOptions::Kdf::aes;
    list.push_back({"v3 AES-KDF AES Salsa20 gzip", v3});
    KdbxFixtureOptions v3plain = v3;
    v3plain.gzip = false;
    v3plain.blockSize = 200;  // several hashed blocks
    list.push_back({"v3 uncompressed, small blocks", v3plain});
    KdbxFixtureOptions v3chacha = v3;
    // 3 selects ChaCha20 for the protected values; the last v4 variant sets 2 for Salsa20.
    v3chacha.innerStream = 3;
    list.push_back({"v3 ChaCha20 protected values", v3chacha});
    KdbxFixtureOptions v4;
    list.push_back({"v4 Argon2d AES ChaCha20 gzip", v4});
    KdbxFixtureOptions v4id = v4;
    v4id.kdf = KdbxFixtureOptions::Kdf::argon2id;
    v4id.cipher = KdbxFixtureOptions::Cipher::chacha20;
    v4id.argon2Parallelism = 2;
    list.push_back({"v4 Argon2id ChaCha20 payload", v4id});
    KdbxFixtureOptions v4aes = v4;
    v4aes.kdf = KdbxFixtureOptions::Kdf::aes;
    v4aes.gzip = false;
    v4aes.blockSize = 150;  // several HMAC blocks
    v4aes.innerStream = 2;
    list.push_back({"v4 AES-KDF uncompressed Salsa20, small blocks", v4aes});
    return list;
}

// Round trips of the sample database through every reader path.
TEST(KdbxReaderTest, RoundTripsMapEverythingTheImportTakes) {
    // These times must match the ones in the sample database. They are built in UTC so the result
    // does not depend on the time zone of the machine.
    const qint64 created = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC).toMSecsSinceEpoch();
    const qint64 modified = QDateTime(QDate(2023, 8, 9), QTime(10, 11, 12), Qt::UTC).toMSecsSinceEpoch();
    const qint64 now = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    // Pins the current time for the whole test, because an entry without a modification time is
    // given "now", which is checked below for "Mail".
    const test::FakeClock clock(now);
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        const QByteArray file = writeKdbx(test::sampleDatabase(), kKdbxPassword, variant.options).bytes;
        const QList<VaultEntry> entries = runTask(_readKdbx(file, kKdbxPassword));

        QStringList titles;
        // Joining title and category lets one comparison check the number of entries, their order
        // and their group paths; "-" stands for an entry without a category.
        for (const VaultEntry& entry : entries)
            titles.append(entry.title + QStringLiteral(" | ") + entry.category.value_or(QStringLiteral("-")));
        // Group entries before subgroups; the nameless group adds nothing to the path; the
        // recycle bin is imported; the entry with only URL and notes is skipped.
        EXPECT_EQ(titles, (QStringList{
                              QStringLiteral("Sparkasse | Datenbank"),
                              QStringLiteral("Mail | Datenbank / Internet"),
                              QStringLiteral("seed-user | Datenbank / Internet / E-Mail"),
                              QStringLiteral("Ohne Gruppenname | Datenbank"),
                              QStringLiteral("Gelöscht | Datenbank / Papierkorb"),
                          }));

        const VaultEntry* bank = byTitle(entries, QStringLiteral("Sparkasse"));
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->username, QStringLiteral("anna"));
        // "ß" takes two bytes in UTF-8 and "€" three, so a decoding error in the value would show
        // here.
        EXPECT_EQ(bank->password, QStringLiteral("Pässwört-ß-€"));
        EXPECT_EQ(bank->website, QStringLiteral("https://sparkasse.de"));
        EXPECT_EQ(bank->notes, QStringLiteral("Zeile 1\nZeile 2"));
        EXPECT_EQ(bank->createdAt, created);
        EXPECT_EQ(bank->modifiedAt, modified);
        EXPECT_FALSE(bank->otp.has_value());
        EXPECT_TRUE(bank->customFields.isEmpty());

        // The history's protected value comes before this entry's in the key stream.
        const VaultEntry* mail = byTitle(entries, QStringLiteral("Mail"));
        ASSERT_NE(mail, nullptr);
        // Protected values draw on one key stream in document order. If the reader skipped the
        // history value without decrypting it, the stream would be out of step and this password
        // would come out as garbage.
        EXPECT_EQ(mail->password, QStringLiteral("mail-pw"));
        ASSERT_TRUE(mail->otp.has_value());
        // TotpConfig takes the digits before the period, so 8, 60 means eight digits every 60
        // seconds. The "TOTP Settings" string has them the other way round, as "60;8".
        EXPECT_EQ(*mail->otp, (TotpConfig{QStringLiteral("JBSWY3DPEHPK3PXP"), QStringLiteral("SHA1"), 8, 60}));
        ASSERT_EQ(mail->customFields.size(), 2);
        EXPECT_EQ(mail->customFields[0],
                  (CustomField{QStringLiteral("Kundennummer"), QStringLiteral("12345"), false, FieldType::text}));
        EXPECT_EQ(mail->customFields[1],
                  (CustomField{QStringLiteral("API Token"), QStringLiteral("tok-1"), true, FieldType::password}));
        EXPECT_EQ(mail->createdAt, created);
        EXPECT_EQ(mail->modifiedAt, now);  // no LastModificationTime

        const VaultEntry* seeded = byTitle(entries, QStringLiteral("seed-user"));
        ASSERT_NE(seeded, nullptr);
        ASSERT_TRUE(seeded->otp.has_value());
        // Period and digits from "TOTP Settings" "60;8", which is no custom field either.
        EXPECT_EQ(*seeded->otp, (TotpConfig{QStringLiteral("JBSWY3DPEHPK3PXP"), QStringLiteral("SHA1"), 8, 60}));
        EXPECT_TRUE(seeded->customFields.isEmpty());
        EXPECT_EQ(byTitle(entries, QStringLiteral("Gelöscht"))->password, QStringLiteral("x"));
    }
}

// A key file cannot be told from a wrong password, so the text names both.
TEST(KdbxReaderTest, WrongPasswordIsToldApartFromDamage) {
    const QString wrongKey = QStringLiteral(
        "Falsches Master-Passwort – oder die Datenbank braucht zusätzlich eine Schlüsseldatei (wird "
        "nicht unterstützt). Bitte erneut versuchen.");
    // A v4 file shows a wrong key by its header MAC, while v3 has no such MAC and notices only
    // after decrypting. Both must still end in the same text.
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        const QByteArray file = writeKdbx(test::sampleDatabase(), kKdbxPassword, variant.options).bytes;
        EXPECT_EQ(kdbxFailure(file, QStringLiteral("falsch")), wrongKey);
        // A null password is treated as one more wrong password, not refused as missing input.
        EXPECT_EQ(kdbxFailure(file, QString()), wrongKey);
    }
}

TEST(KdbxReaderTest, AnEmptyPasswordOpensADatabaseMadeWithIt) {
    KdbxFixtureOptions options;
    options.majorVersion = 3;
    options.kdf = KdbxFixtureOptions::Kdf::aes;
    const QByteArray file = writeKdbx(test::sampleDatabase(), QString(), options).bytes;
    // The same five entries as in the round trip, so the empty password really decrypted the
    // content.
    EXPECT_EQ(runTask(_readKdbx(file, QString())).size(), 5);
}

// Flipping one byte of the payload, the header or a block MAC is refused as damage (a byte
// of the header MAC itself cannot be told from a wrong password).
TEST(KdbxReaderTest, TamperedFilesAreRefused) {
    // The offset is a function because it depends on the header length, which is known only once
    // the file has been written.
    struct Case {
        const char* name;
        KdbxFixtureOptions options;
        std::function<qsizetype(const test::KdbxFixture&)> offset;
        const char* prefix;
    };
    KdbxFixtureOptions v3;
    v3.majorVersion = 3;
    v3.kdf = KdbxFixtureOptions::Kdf::aes;
    // Without compression the payload stays long enough for offset 300 behind the header to exist.
    v3.gzip = false;
    v3.blockSize = 200;
    KdbxFixtureOptions v4;
    v4.blockSize = 200;
    // In v4 the header is followed by a 32-byte hash and a 32-byte MAC, together 64; each block
    // then has a 32-byte MAC and a 4-byte length, together 36, before its data. So +3 hits the
    // hash, +40 the header MAC, +64+5 the first block's MAC and +64+36+10 its data. With 200-byte
    // blocks, 64+36+200+36+1 = 337 is the second data byte of the second block. Changing the block
    // size or the layout moves these targets.
    const Case cases[] = {
        {"v3 block data", v3, [](const auto& f) { return f.headerLength + 300; }, "KDBX-Datei beschädigt: "},
        {"v4 header field", v4, [](const auto&) { return qsizetype(60); }, "KDBX-Datei beschädigt: "},
        {"v4 header hash", v4, [](const auto& f) { return f.headerLength + 3; }, "KDBX-Datei beschädigt: "},
        {"v4 block data", v4, [](const auto& f) { return f.headerLength + 64 + 36 + 10; }, "KDBX-Datei beschädigt: "},
        {"v4 block MAC", v4, [](const auto& f) { return f.headerLength + 64 + 5; }, "KDBX-Datei beschädigt: "},
        {"v4 second block", v4, [](const auto& f) { return f.headerLength + 64 + 36 + 200 + 36 + 1; },
         "KDBX-Datei beschädigt: "},
        {"v4 header MAC", v4, [](const auto& f) { return f.headerLength + 40; }, "Falsches Master-Passwort –"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::KdbxFixture fixture = writeKdbx(test::sampleDatabase(), kKdbxPassword, c.options);
        // Stops before the write below if the file is too short for the chosen offset.
        ASSERT_LT(c.offset(fixture), fixture.bytes.size());
        // XOR with 1 flips the lowest bit, so the byte changes whatever its value was; assigning a
        // fixed value could leave it as it is.
        fixture.bytes[c.offset(fixture)] = static_cast<char>(fixture.bytes[c.offset(fixture)] ^ 0x01);
        EXPECT_TRUE(kdbxFailure(fixture.bytes, kKdbxPassword).startsWith(QString::fromUtf8(c.prefix)))
            << kdbxFailure(fixture.bytes, kKdbxPassword).toStdString();
    }
}

TEST(KdbxReaderTest, TruncatedAndForeignFilesAreRefused) {
    const QByteArray file = writeKdbx(test::sampleDatabase(), kKdbxPassword).bytes;
    // The 200 zero bytes behind the hand-made signatures keep those files from being refused as
    // cut off, so the signature or version decides. In the version 5 case the last four bytes hold
    // the minor and then the major number, low byte first, which gives the "5.0" in the text.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"empty", QByteArray(), "KDBX-Datei ist leer."},
        {"csv text", QByteArray("name,url\r\na,b\r\n"),
         "KDBX-Datei beschädigt: keine KeePass-Datenbank (Dateikennung fehlt)"},
        {"cut in the header", file.left(40), "KDBX-Datei beschädigt: unerwartetes Dateiende"},
        {"cut in the blocks", file.left(file.size() - 10), "KDBX-Datei beschädigt: unerwartetes Dateiende"},
        {"KeePass 1", QByteArray::fromHex("03d9a29a65fb4bb5") + QByteArray(200, '\0'),
         "KDBX-Datei konnte nicht geöffnet werden: KeePass-1.x-Datenbanken (.kdb) werden nicht unterstützt"},
        {"version 5", QByteArray::fromHex("03d9a29a67fb4bb500000500") + QByteArray(200, '\0'),
         "KDBX-Datei konnte nicht geöffnet werden: KDBX-Version 5.0 wird nicht unterstützt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kdbxFailure(c.bytes, kKdbxPassword), QString::fromUtf8(c.expected));
    }
}

// Parameters that would make the key transformation run for hours or allocate without bound
// are refused while the header is read, before any of it is computed.
TEST(KdbxReaderTest, HostileKeyTransformationParametersAreRefusedFromTheHeader) {
    struct Case {
        const char* name;
        std::function<void(KdbxFixtureOptions&)> set;
        const char* contains;
    };
    // The header options must change only what the header states, since the writer could never run
    // 2^64-1 rounds itself. The cases go past both ends of a range: zero rounds or iterations, 4
    // KiB of memory where a single lane needs 8 KiB, and 1ULL << 40 bytes, which is 1 TiB.
    const Case cases[] = {
        {"v3 rounds 2^64-1",
         [](auto& o) {
             o.majorVersion = 3;
             o.kdf = KdbxFixtureOptions::Kdf::aes;
             o.headerAesRounds = ~0ULL;
         },
         "KDF-Runden außerhalb des erlaubten Bereichs"},
        {"v3 zero rounds",
         [](auto& o) {
             o.majorVersion = 3;
             o.kdf = KdbxFixtureOptions::Kdf::aes;
             o.headerAesRounds = 0;
         },
         "KDF-Runden außerhalb des erlaubten Bereichs"},
        {"v4 AES rounds",
         [](auto& o) {
             o.kdf = KdbxFixtureOptions::Kdf::aes;
             // One more than the limit, taken from the constant so that the case follows if the
             // limit changes.
             o.headerAesRounds = kMaxAesKdfRounds + 1;
         },
         "KDF-Runden außerhalb des erlaubten Bereichs"},
        {"memory 1 TiB", [](auto& o) { o.headerArgon2MemoryBytes = 1ULL << 40; }, "Argon2-Speicher außerhalb"},
        {"memory below 8 KiB per lane", [](auto& o) { o.headerArgon2MemoryBytes = 4 * 1024; },
         "Argon2-Speicher außerhalb"},
        {"iterations 2^40", [](auto& o) { o.headerArgon2Iterations = 1ULL << 40; }, "Argon2-Iterationen außerhalb"},
        {"iterations 0", [](auto& o) { o.headerArgon2Iterations = 0; }, "Argon2-Iterationen außerhalb"},
        {"parallelism 2^24", [](auto& o) { o.headerArgon2Parallelism = 1U << 24; }, "Argon2-Parallelität außerhalb"},
        {"memory times passes",
         [](auto& o) {
             // Neither value is refused alone, but 1 GiB over 100 passes means 100 GiB of memory
             // work, so the product has its own limit.
             o.headerArgon2MemoryBytes = 1024ULL * 1024 * 1024;
             o.headerArgon2Iterations = 100;
         },
         "Argon2-Aufwand zu hoch"},
        {"unknown Argon2 version", [](auto& o) { o.headerArgon2Version = 0x14; }, "Argon2-Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh options for each case, so no setting carries over from the one before.
        KdbxFixtureOptions options;
        c.set(options);
        const QByteArray file = writeKdbx(test::sampleDatabase(), kKdbxPassword, options).bytes;
        // The header alone refuses it.
        try {
            // This call gets no password, so a refusal here proves that no key was derived.
            // Returning normally is the failure, and an exception of another type would escape the
            // catch and fail the test too.
            parseKdbxHeader(file);
            ADD_FAILURE() << "header accepted";
        } catch (const KdbxReaderError& e) {
            // The kind decides the wording: unsupported files get the "konnte nicht geöffnet
            // werden" prefix checked below, damaged ones "beschädigt".
            EXPECT_EQ(e.kind(), KdbxReaderError::Kind::unsupported);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.contains))) << e.message().toStdString();
        }
        EXPECT_TRUE(
            kdbxFailure(file, kKdbxPassword).startsWith(QStringLiteral("KDBX-Datei konnte nicht geöffnet werden: ")));
    }
}

TEST(KdbxReaderTest, FileSizeLimitIsCheckedBeforeReading) {
    // 50 * 1024 * 1024 is 52,428,800, so this is one byte over. Rounded to one decimal the size
    // still reads 50.0 MB in the message.
    QByteArray tooLarge(52'428'801, '\0');
    EXPECT_EQ(kdbxFailure(tooLarge, kKdbxPassword),
              QStringLiteral("KDBX-Datei zu groß (50.0 MB). Maximal 50 MB erlaubt."));
    // Exactly at the limit the reader is reached (and finds no database there).
    QByteArray atLimit(52'428'800, '\0');
    EXPECT_TRUE(kdbxFailure(atLimit, kKdbxPassword).startsWith(QStringLiteral("KDBX-Datei beschädigt: ")));
}

TEST(KdbxReaderTest, DeeplyNestedGroupsAreRefusedNotRecursedInto) {
    KdbxFixtureGroup root{QStringLiteral("Root"), {}, {}};
    KdbxFixtureGroup* current = &root;
    // Each round adds one child and steps into it, giving a chain 300 groups deep. The pointer
    // stays valid because nothing more is appended to a list once its last element has been
    // entered.
    for (int i = 0; i < 300; ++i) {
        current->groups.append(KdbxFixtureGroup{QStringLiteral("G"), {}, {}});
        current = &current->groups.last();
    }
    KdbxFixtureOptions options;
    options.majorVersion = 3;
    options.kdf = KdbxFixtureOptions::Kdf::aes;
    const QByteArray file = writeKdbx(root, kKdbxPassword, options).bytes;
    // The file is otherwise well formed and the password is right, so only the depth can be the
    // reason. Dropping the limit would let the nesting of a file decide how deep the reader goes.
    EXPECT_EQ(kdbxFailure(file, kKdbxPassword), QStringLiteral("KDBX-Datei beschädigt: XML zu tief verschachtelt"));
}

TEST(KdbxEntryMapperTest, TitlesFallBackAndEntriesWithoutAnyIdentityAreSkipped) {
    const auto entry = [](std::initializer_list<std::pair<const char*, const char*>> fields) {
        KdbxEntry e;
        for (const auto& [key, value] : fields)
            e.strings.append({QString::fromUtf8(key), QString::fromUtf8(value)});
        return e;
    };
    // The title falls back from Title to URL to UserName and then to "Kein Titel", and an empty
    // string counts as absent: an empty URL with user "u" gives "u". An entry is dropped when
    // title, user name and password are all empty, so a URL with notes is not enough, while a lone
    // password "p" is kept.
    const struct {
        KdbxEntry entry;
        const char* title;  // nullptr: skipped
    } cases[] = {
        {entry({{"URL", "https://a.example"}, {"Notes", "n"}}), nullptr},
        {entry({{"Title", ""}, {"UserName", ""}, {"Password", ""}}), nullptr},
        {entry({{"URL", "https://a.example"}, {"UserName", "u"}}), "https://a.example"},
        {entry({{"URL", ""}, {"UserName", "u"}}), "u"},
        {entry({{"UserName", ""}, {"Password", "p"}}), "Kein Titel"},
        {entry({{"Title", "T"}}), "T"},
    };
    for (const auto& c : cases) {
        const std::optional<VaultEntry> mapped = _mapKdbxEntry(c.entry, std::nullopt);
        // A skipped entry has no value to look into, so the title checks below are left out for
        // it.
        if (!c.title) {
            EXPECT_FALSE(mapped.has_value());
            continue;
        }
        ASSERT_TRUE(mapped.has_value());
        EXPECT_EQ(mapped->title, QString::fromUtf8(c.title));
    }
}

TEST(KdbxEntryMapperTest, CustomFieldsHiddenByKeyWords) {
    KdbxEntry e;
    e.strings = {{QStringLiteral("Title"), QStringLiteral("T")},    {QStringLiteral("Shipping"), QStringLiteral("1")},
                 {QStringLiteral("PIN"), QStringLiteral("2")},      {QStringLiteral("Geheimnis"), QStringLiteral("3")},
                 {QStringLiteral("MySecret"), QStringLiteral("4")}, {QStringLiteral("Unlesbar"), std::nullopt}};
    const VaultEntry mapped = *_mapKdbxEntry(e, QStringLiteral("Kat"));
    // Six strings give four fields: Title becomes the entry's title, and "Unlesbar" is dropped
    // because it has no value. The others keep their order, which the indexes below rely on.
    ASSERT_EQ(mapped.customFields.size(), 4);
    EXPECT_TRUE(mapped.customFields[0].hidden);  // "ship-pin-g"
    // Being hidden also sets the type: hidden fields become password, open ones text.
    EXPECT_EQ(mapped.customFields[0].type, FieldType::password);
    EXPECT_TRUE(mapped.customFields[1].hidden);
    // "Geheimnis" contains none of the key words, so it stays visible whatever it means in German.
    EXPECT_FALSE(mapped.customFields[2].hidden);
    EXPECT_EQ(mapped.customFields[2].type, FieldType::text);
    EXPECT_TRUE(mapped.customFields[3].hidden);
    EXPECT_EQ(mapped.category, QStringLiteral("Kat"));
}

TEST(KdbxEntryMapperTest, OtpParserTable) {
    const struct {
        const char* text;
        std::optional<TotpConfig> expected;
    } cases[] = {
        {"otpauth://totp/x?secret=abc&period=45&algorithm=sha256", TotpConfig{"abc", "SHA256", 6, 30 + 15}},
        {"otpauth://totp/x?digits=7", std::nullopt},              // no secret
        {"otpauth://hotp/x?secret=ABC&counter=1", std::nullopt},  // counter kind
        {"OTPAUTH://totp/x?secret=ABC", std::nullopt},            // case matters, not Base32 either
        {" jbsw y3dp ", TotpConfig{"JBSWY3DP", "SHA1", 6, 30}},
        {"JBSW-Y3DP-EHPK-3PXP", TotpConfig{"JBSWY3DPEHPK3PXP", "SHA1", 6, 30}},
        {"otpauth://totp/x?secret=JBSW%20Y3DP-EHPK", TotpConfig{"JBSWY3DPEHPK", "SHA1", 6, 30}},
        {"JBSW=", TotpConfig{"JBSW=", "SHA1", 6, 30}},
        {"not base32!", std::nullopt},
        {"1890", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseKdbxOtp(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(KdbxEntryMapperTest, LegacyTotpSettingsTable) {
    // Period and digits are judged separately, and a bad value leaves only its own default: "0;8"
    // gives 30 and 8, "60;11" gives 60 and 6. Without a semicolon nothing is taken over, so "60"
    // stays at 30 and 6.
    const struct {
        const char* settings;
        qint64 period;
        qint64 digits;
    } cases[] = {
        {"60;8", 60, 8},
        {" 45 ; 7 ", 45, 7},
        {"30;6;https://time.example", 30, 6},  // a time-correction URL after them
        {"60;S", 60, 6},                       // Steam's own code alphabet is not supported
        {"0;8", 30, 8},
        {"86401;8", 30, 8},
        {"60;11", 60, 6},
        {"60;-8", 60, 6},
        {"60", 30, 6},
        {"", 30, 6},
        {"abc;def", 30, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Starts from the defaults, SHA1, 6 digits and 30 seconds, because the call changes the
        // config in place and leaves alone what it cannot read.
        TotpConfig config{QStringLiteral("JBSWY3DP")};
        _applyKdbxTotpSettings(config, QString::fromUtf8(c.settings));
        EXPECT_EQ(config, (TotpConfig{QStringLiteral("JBSWY3DP"), QStringLiteral("SHA1"), c.digits, c.period}));
    }
}

// RFC 6238's test key ("12345678901234567890") at 59 s: with period 60 and 8 digits the counter
// is 0, whose 8-digit HOTP value RFC 4226 gives as 84755224 (30 s and 6 digits would show
// 287082 instead).
QString rfcCodeAt59s(const TotpConfig& config) {
    // The secret is compared as Base32 text and the HMAC below uses the decoded key directly, so
    // no Base32 decoder is needed here.
    EXPECT_EQ(config.secret, QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
    const QByteArray key("12345678901234567890");
    // Whole division gives the time step: 59 / 60 = 0, but 59 / 30 = 1, which is why the period
    // alone changes the code.
    const std::uint64_t counter = 59 / config.period;
    unsigned char message[8];
    // HOTP hashes the counter as eight bytes with the highest first; i = 0 shifts by 56 bits and i
    // = 7 by none.
    for (int i = 0; i < 8; ++i)
        message[i] = static_cast<unsigned char>(counter >> (8 * (7 - i)));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha1(), key.constData(), static_cast<int>(key.size()), message, sizeof message, mac, &macLength);
    // The low four bits of the last byte pick where the code is read. The offset is at most 15, so
    // the four bytes end at index 18, inside the 20 bytes of SHA-1.
    const int offset = mac[macLength - 1] & 0x0F;
    // The 0x7F mask clears the top bit, leaving a 31-bit number that reads the same signed or
    // unsigned.
    const std::uint32_t value = (std::uint32_t(mac[offset] & 0x7F) << 24) | (std::uint32_t(mac[offset + 1]) << 16) |
                                (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
    std::uint64_t modulus = 1;
    for (qint64 i = 0; i < config.digits; ++i)
        modulus *= 10;
    // Padding keeps leading zeros, since a code below the full digit count would otherwise come
    // out shorter.
    return QString::number(value % modulus).rightJustified(static_cast<int>(config.digits), u'0');
}

TEST(KdbxReaderTest, LegacyTotpSettingsGiveTheCodesOfTheEquivalentUri) {
    KdbxFixtureEntry legacy;  // KeePass 2 / KeePassXC's older fields
    legacy.add(QStringLiteral("Title"), QStringLiteral("Legacy"))
        .add(QStringLiteral("TOTP Seed"), QStringLiteral("GEZD GNBV GY3T QOJQ GEZD GNBV GY3T QOJQ"))
        .add(QStringLiteral("TOTP Settings"), QStringLiteral("60;8"));
    // Marks the seed as protected, so it also has to come through the inner stream before the
    // spaces are removed.
    legacy.protectedKeys = {QStringLiteral("TOTP Seed")};
    KdbxFixtureEntry uri;
    uri.add(QStringLiteral("Title"), QStringLiteral("Uri"))
        .add(QStringLiteral("otp"),
             QStringLiteral("otpauth://totp/Uri:anna?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&period=60&digits=8"));
    KdbxFixtureEntry both;  // the URI holds over the legacy settings
    both.add(QStringLiteral("Title"), QStringLiteral("Beide"))
        .add(QStringLiteral("otp"), QStringLiteral("otpauth://totp/B?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"))
        .add(QStringLiteral("TOTP Settings"), QStringLiteral("60;8"));
    const QByteArray file =
        writeKdbx(KdbxFixtureGroup{QStringLiteral("Root"), {legacy, uri, both}, {}}, kKdbxPassword).bytes;
    const QList<VaultEntry> entries = runTask(_readKdbx(file, kKdbxPassword));
    // Stops here if an entry is missing, because the checks below index the list and dereference
    // each otp.
    ASSERT_EQ(entries.size(), 3);
    ASSERT_TRUE(entries[0].otp && entries[1].otp && entries[2].otp);
    EXPECT_EQ(*entries[0].otp, *entries[1].otp);
    EXPECT_EQ(rfcCodeAt59s(*entries[0].otp), QStringLiteral("84755224"));
    EXPECT_EQ(rfcCodeAt59s(*entries[1].otp), QStringLiteral("84755224"));
    // This URI names neither period nor digits, so it keeps 30 and 6 and gives 287082. Had "60;8"
    // been applied to it, the result would be 84755224.
    EXPECT_EQ(rfcCodeAt59s(*entries[2].otp), QStringLiteral("287082"));
    EXPECT_TRUE(entries[0].customFields.isEmpty());
    // "TOTP Settings" stays out of the custom fields even where the URI overrules it.
    EXPECT_TRUE(entries[2].customFields.isEmpty());
}

}  // namespace
}  // namespace lockmere
