// The save and open paths write and read vault text without the general JSON tree (large
// vaults); files must stay byte for byte what the tree writer made, and the tree read back
// must be the one the library's own builder makes.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/JsonTreeBuilder.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"
#include "app/core/model/VaultText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace lockmere;

namespace {

// Copies by length, so a zero byte would not cut the text short.
std::string text(const SecureBytes& bytes) { return std::string(bytes.chars(), bytes.size()); }

// Every character class the escaping must get right: all control characters, quotation mark,
// backslash, slash, DEL, non-ASCII in two to four UTF-8 bytes, and an unpaired surrogate.
QString awkwardText() {
    // The loop starts at 0, so the text begins with a NUL character; code that treats it as
    // zero-terminated would lose all of it.
    QString s;
    for (char16_t c = 0; c < 0x20; ++c)
        s.append(QChar(c));
    s += QString::fromUtf8("\"\\/\x7f äß€😀 ");
    // Half of a surrogate pair has no UTF-8 form, so it is appended as a UTF-16 unit. Both writers
    // must treat it alike.
    s.append(QChar(char16_t(0xD800)));
    s += QStringLiteral("end");
    return s;
}

// The first entry is filled richly, with escapes in several fields, a negative time and the
// largest 64-bit one. The other two leave optional members out or give them empty texts, so the
// writers must agree on what is omitted as well as on what is written. Fixed ids and times keep
// the text the same on repeated calls, which the hash comparison at the end of this file needs.
VaultData fixedVault() {
    TotpConfig otp;
    otp.secret = QStringLiteral("JBFHX9CSUMMI2IFV");
    otp.algorithm = QStringLiteral("SHA256");
    otp.digits = 8;
    otp.period = 60;
    QList<VaultEntry> entries;
    entries.append(VaultEntry::create({
        .id = QStringLiteral("11111111-2222-4333-8444-555555555555"),
        .title = QStringLiteral("Vollständig"),
        .username = QStringLiteral("nutzer"),
        .password = awkwardText(),
        .email = QStringLiteral("a@b.example"),
        .website = QStringLiteral("https://example.org/?a=1&b=\"2\""),
        .otp = otp,
        .notes = QStringLiteral("Zeile 1\r\nZeile 2\tTab"),
        .iconUrl = QStringLiteral("https://example.org/favicon.ico"),
        .iconBase64 = QStringLiteral("iVBORw0KGgo="),
        .customFields = {CustomField::create(QStringLiteral("PIN"), QStringLiteral("1234"), std::nullopt,
                                             FieldType::pin),
                         CustomField::create(QStringLiteral("Frage \"1\""), awkwardText(), false, FieldType::text)},
        .category = QStringLiteral("Banking"),
        .tags = {QStringLiteral("ä"), QStringLiteral("x\\y")},
        .favorite = true,
        .createdAt = -5,
        .modifiedAt = 9223372036854775807,
        .passwordChangedAt = 0,
    }));
    // Only the members every entry has, and empty texts where a text may be empty.
    entries.append(VaultEntry::create({.id = QString(), .title = QString(), .createdAt = 1, .modifiedAt = 2}));
    entries.append(VaultEntry::create({.id = QStringLiteral("e3"),
                                       .title = QStringLiteral("Nur Notiz"),
                                       .notes = QString(),
                                       .createdAt = 1700000000000,
                                       .modifiedAt = 1700000000001}));
    VaultSettings settings;
    settings.clipboardClearSeconds = 0;
    // The hex escape ends at "w" because that is no hex digit; a letter from a to f in its place
    // would become part of the escape.
    settings.generatorHistory.append(GeneratorHistoryItem{QString::fromUtf8("p\x01w"), 3, 20, QStringLiteral("A-Z")});
    return VaultData::create(
        {.entries = entries, .categories = QStringList{QStringLiteral("Login"), awkwardText()}, .settings = settings});
}

}  // namespace

TEST(DirectJsonText, PayloadTextIsTheTreeWritersByteForByte) {
    const VaultData cases[] = {VaultData::create(), fixedVault()};
    for (const VaultData& data : cases) {
        // The tree's dump is the reference. Both direct encoders, the one into SecureBytes and the
        // one into a Qt type, are held against it.
        const std::string tree = json::dump(data.toJson());
        EXPECT_EQ(text(encodePayloadUtf8(data)), tree);
        EXPECT_EQ(data.encode().toStdString(), tree);
    }
    // Empty lists are written, not left out, at the top level.
    VaultData bare = VaultData::create({.categories = QStringList{}});
    EXPECT_EQ(text(encodePayloadUtf8(bare)), json::dump(bare.toJson()));
}

// The forms build on one another by copying: legacy, then a wrapped key, then a recovery key, then
// sharing with members. A copy must be taken before the next change, or the plainer form would
// already contain it.
TEST(DirectJsonText, FileTextIsTheTreeWritersByteForByteInEveryForm) {
    KdfParams kdf;
    kdf.salt = QStringLiteral("c2FsdA==");
    VaultFile personal;
    personal.kdf = kdf;
    personal.encryption = EncryptionInfo{QStringLiteral("aes-256-gcm"), QStringLiteral("aXY="), QStringLiteral("dGFn")};
    personal.data = "Y2lwaGVydGV4dA==";
    personal.sync = SyncMeta{1700000000000, QStringLiteral("Gerät \"1\""), QStringLiteral("c3Vt")};

    VaultFile legacy = personal;
    VaultFile wrapped = personal;
    wrapped.setWrappedKey(EncryptedBlob{QStringLiteral("d2s="), QStringLiteral("d2k="), QStringLiteral("d3Q=")});
    VaultFile recovery = wrapped;
    recovery.setRecoveryKey(EncryptedBlob{QStringLiteral("cms="), QStringLiteral("cmk="), QStringLiteral("cnQ=")}, kdf);
    VaultFile shared = recovery;
    shared.version = 2;
    shared.shared = true;
    shared.members = VaultMembers();
    shared.members->insertOrAssign(QStringLiteral("z"),
                                   VaultMember{QStringLiteral("z@x"), VaultMemberRole::owner, "wk", "wi", "wt", kdf});
    VaultFile sharedWithoutMembers = shared;
    // The file stays marked as shared while its member list is absent, which is a different state
    // from an empty list.
    sharedWithoutMembers.members.reset();

    for (const VaultFile* f : {&legacy, &wrapped, &recovery, &shared, &sharedWithoutMembers}) {
        const std::string tree = json::dump(f->toJson());
        EXPECT_EQ(vaultFileUtf8(*f).toStdString(), tree);
        EXPECT_EQ(f->serialize().toStdString(), tree);
    }
}

// The writer copies runs of plain characters a block at a time: every character that needs care
// (escaped, or non-ASCII through UTF-8) at every place before, on and after block boundaries.
TEST(DirectJsonText, TextsWithACharacterThatNeedsCareAnywhereAreTheTreeWritersByteForByte) {
    // Quote, backslash and newline, the lowest non-zero and the highest control character, two-
    // and four-byte UTF-8, an unpaired surrogate, and DEL, which is ASCII but lies above the
    // printable range.
    const QString awkward[] = {QStringLiteral("\""),
                               QStringLiteral("\\"),
                               QStringLiteral("\n"),
                               QString(QChar(char16_t(0x01))),
                               QString(QChar(char16_t(0x1f))),
                               QStringLiteral("\u00e4"),
                               QString::fromUtf8("\xF0\x9F\x98\x80"),
                               QString(QChar(char16_t(0xD800))),
                               QString(QChar(char16_t(0x7f)))};
    QStringList texts;
    // Lengths lie just below, on and just above 32 and 64, and 97 is one more than three times 32.
    // The nine-character pattern repeated 11 times gives 99 characters, enough for the longest.
    for (const qsizetype length : {1, 31, 32, 33, 63, 64, 65, 97}) {
        const QString plain = QString(QStringLiteral("aZ/9+= .~")).repeated(11).left(length);
        texts.append(plain);
        for (const QString& odd : awkward) {
            // The upper bound is inclusive, so the odd character also lands after the last plain
            // one. Length 1 gives two places, and all lengths together give 394 places, or 3546
            // texts with the nine odd characters plus the 8 plain ones.
            for (qsizetype at = 0; at <= length; ++at)
                texts.append(plain.left(at) + odd + plain.mid(at));
        }
    }
    // All the texts go into one vault as category names, so a single comparison covers them.
    const VaultData data = VaultData::create({.categories = texts});
    EXPECT_EQ(text(encodePayloadUtf8(data)), json::dump(data.toJson()));
}

TEST(DirectJsonText, ReadTreeMatchesTheLibrarysBuilder) {
    const std::string payload = text(encodePayloadUtf8(fixedVault()));
    const char* const inputs[] = {
        payload.c_str(),
        R"({"b":1,"a":{"z":[1,2.5,-3,true,null,"x"],"y":{}},"c":[]})",
        R"({"k":1,"j":2,"k":3})",  // a later duplicate overwrites, in the first one's place
        R"([[[[]]],{"":""}])",
        R"(  "only a text"  )",
        "\xEF\xBB\xBF{\"bom\":true}",
    };
    for (const char* input : inputs) {
        // Json::parse is the library's own parser and the reference; json::parse is the program's
        // reader under test. The two differ only in the case of the first letter.
        const Json expected = Json::parse(std::string_view(input));
        const Json actual = json::parse(std::string_view(input));
        EXPECT_EQ(actual, expected) << input;
        // Besides equal values, this pins the text written from the tree, including the order of
        // its members.
        EXPECT_EQ(json::dump(actual), json::dump(expected)) << input;
    }
    const VaultData back = VaultData::decode(std::string_view(payload));
    // Comparing the encoded text covers what the encoding carries without comparing VaultData
    // objects member by member.
    EXPECT_EQ(text(encodePayloadUtf8(back)), payload);
}

TEST(DirectJsonText, ReadFailuresKeepTheLibrarysMessage) {
    // In order: no input, an unclosed object, a missing value, a trailing comma, text after the
    // document, and a string with malformed UTF-8.
    const char* const inputs[] = {"", "{", R"({"a":})", "[1,]", "{} x", "\"\xC3\x28\""};
    for (const char* input : inputs) {
        std::string expected;
        try {
            // The expected message is taken from the library at run time, so its wording and
            // positions are not copied here. If the library accepted an input, the expected text
            // would stay empty and the comparison below would fail.
            [[maybe_unused]] const Json parsed = Json::parse(std::string_view(input));
        } catch (const Json::parse_error& e) {
            expected = std::string("Ungültiges JSON: ") + e.what();
        }
        try {
            (void)json::parse(std::string_view(input));
            // Without this line an accepted input would pass unnoticed, since the check sits in
            // the catch block.
            ADD_FAILURE() << "accepted: " << input;
        } catch (const JsonSyntaxError& e) {
            EXPECT_EQ(e.what(), expected) << input;
        }
    }
}

TEST(DirectJsonText, EncryptedBytesOpenAsTheSameTextAndMalformedUtf8IsRefused) {
    const SecureBytes key = newVaultKey();
    const SecureBytes payload = encodePayloadUtf8(fixedVault());
    const EncryptedBlob blob = encryptBytes(payload, key);
    EXPECT_EQ(text(decryptUtf8(blob.ciphertext, blob.iv, blob.tag, key)), text(payload));
    // Hashing the payload bytes and hashing the same payload as a string must agree, so a checksum
    // does not depend on which path wrote the vault.
    EXPECT_EQ(sha256Base64(payload), sha256Base64(fixedVault().encode()));

    // The JSON around it is well-formed; only the bytes C3 28 inside the string are not UTF-8.
    // encryptBytes takes them as they are, and the refusal comes when the blob is opened, after
    // the tag has matched.
    const SecureBytes malformed = SecureBytes::fromUtf8("{\"a\":\"\xC3\x28\"}");
    const EncryptedBlob bad = encryptBytes(malformed, key);
    try {
        (void)decryptUtf8(bad.ciphertext, bad.iv, bad.tag, key);
        ADD_FAILURE() << "malformed UTF-8 accepted";
    } catch (const VaultCryptoException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Entschlüsselung fehlgeschlagen: Ungültige UTF-8-Daten"));
    }
}
