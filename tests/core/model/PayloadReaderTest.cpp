// Opening reads the payload straight into the model, and the file envelope's payload text
// straight into its record; whatever the readers do not take goes through the JSON tree as
// before. Either way the result and the errors must be the tree path's: checked on tables of
// awkward texts and on every truncation and many single-byte changes of full ones.

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/JsonWipe.h"
#include "app/core/model/PayloadReader.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"
#include "app/core/model/VaultText.h"
#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "tests/support/Overrides.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace lockmere;
using namespace std::string_literals;

namespace {

// Entries without times take the clock's value, so two readings of one text agree only if the
// clock stands still between them.
constexpr qint64 kPayloadNow = 1700000000456;

// The model as text, or the error's type and message. An id the reader had to make up (it is
// not in the text) is random on every reading and shown as "<new>".
std::string outcome(const std::string& text, bool treeOnly) {
    try {
        // Both branches end in the same type but take different routes: the first always builds
        // the JSON tree, the second may read directly and falls back to the tree. The temporary
        // WipedJson lives until the end of the full expression, so fromJson can still read the
        // tree it holds.
        VaultData data = treeOnly ? VaultData::fromJson(*json::WipedJson(json::parseObject(std::string_view(text))))
                                  : VaultData::decode(std::string_view(text));
        for (VaultEntry& e : data.entries) {
            // Searches the raw text, so an id that is spelled with escapes there is not found and
            // also becomes "<new>"; this happens on both routes alike and does not disturb the
            // comparison. An empty id is found at position 0 and stays as it is.
            if (text.find(e.id.toStdString()) == std::string::npos)
                e.id = QStringLiteral("<new>");
        }
        // The models are compared as encoded text because entry equality looks only at id,
        // modifiedAt and favorite and would miss a wrong password or note.
        const SecureBytes utf8 = encodePayloadUtf8(data);
        return std::string(utf8.chars(), utf8.size());
    } catch (const std::exception& e) {
        // typeid on the reference gives the thrown type, not std::exception, so two errors with
        // the same message but different types still count as different.
        return std::string(typeid(e).name()) + ": " + e.what();
    }
}

std::string richPayload() {
    // The base text for the truncation and byte-change test. It is meant to touch many branches of
    // the readers at once, so a field added to the model is best set here too.
    TotpConfig otp;
    otp.secret = QStringLiteral("JBFHX9CSUMMI2IFV");
    otp.digits = 8;
    VaultSettings settings;
    settings.autoLockMinutes = 0;
    // The quotation mark in the history password forces an escape inside the settings as well, not
    // only inside the entries.
    settings.generatorHistory.append(GeneratorHistoryItem{QStringLiteral("pw\"1"), 7, 12, QStringLiteral("a-z")});
    QList<VaultEntry> entries;
    // The first entry sets the optional fields too. Its password mixes a quotation mark, a
    // backslash, control characters and non-ASCII text, and createdAt and modifiedAt are the
    // smallest and largest 64-bit values. The smallest is written as a subtraction because
    // 9223372036854775808 does not fit a signed 64-bit literal before the minus applies.
    entries.append(VaultEntry::create({
        .id = QStringLiteral("11111111-2222-4333-8444-555555555555"),
        .title = QString::fromUtf8("Bank äß€😀"),
        .username = QStringLiteral("nutzer"),
        .password = QString::fromUtf8("p\"w\\d/\x01\t\xc3\xa4"),
        .email = QStringLiteral("a@b.example"),
        .website = QStringLiteral("https://example.org"),
        .otp = otp,
        .notes = QStringLiteral("Zeile 1\r\nZeile 2"),
        .iconUrl = QStringLiteral("https://example.org/i.ico"),
        .iconBase64 = QStringLiteral("aWNv"),
        .customFields = {CustomField::create(QStringLiteral("PIN"), QStringLiteral("1234"), std::nullopt,
                                             FieldType::pin),
                         CustomField::create(QStringLiteral("Notiz"), QString(), false, FieldType::note)},
        .category = QStringLiteral("Banking"),
        .tags = {QStringLiteral("ä"), QStringLiteral("x")},
        .favorite = true,
        .createdAt = -9223372036854775807 - 1,
        .modifiedAt = 9223372036854775807,
        .passwordChangedAt = 0,
    }));
    // The counterpart of the first entry: nearly everything is absent and the title is empty, so
    // the writer's omissions also appear in the text.
    entries.append(
        VaultEntry::create({.id = QStringLiteral("e2"), .title = QString(), .createdAt = 1, .modifiedAt = 2}));
    const SecureBytes utf8 = encodePayloadUtf8(VaultData::create(
        {.entries = entries, .categories = QStringList{QStringLiteral("Login")}, .settings = settings}));
    return std::string(utf8.chars(), utf8.size());
}

struct PayloadCase {
    const char* name;
    std::string text;
    // False does not mean that reading fails: a repeated key is left to the tree, which then
    // returns a model. It only says that readPayloadDirectly must give up.
    bool direct;  // read without the tree
};

std::vector<PayloadCase> payloadCases() {
    // The first group must be read directly, the second must be left to the tree. Times show how
    // fine the line is: passwordChangedAt may hold any kind of value and then counts as unknown,
    // while createdAt with 1.0 or with 9223372036854775808, one more than a signed 64-bit number
    // holds, goes to the tree path for its error.
    return {
        {"a full payload as the program writes it", richPayload(), true},
        {"empty object: no entries, no categories, default settings", "{}", true},
        {"empty lists", R"({"entries":[],"categories":[],"settings":{}})", true},
        {"nulls read as missing", R"({"entries":null,"categories":null,"settings":null})", true},
        {"entry fields null or missing", R"({"entries":[{"id":"a","title":null,"username":null,"otp":null,
            "customFields":null,"tags":null,"favorite":null,"createdAt":5,"modifiedAt":null,
            "passwordChangedAt":null}]})",
         true},
        {"an entry without id or times gets new ones", R"({"entries":[{"title":"T"}]})", true},
        {"escapes and non-ASCII, also in keys",
         R"({"entries":[{"\u0069d":"a","title":"\u00e4\ud83d\ude00\n\"\\\/","password":"äß€😀\u0000",
            "tags":["\u0041","🎉"],"createdAt":1,"modifiedAt":2}],"categories":["K\u00fcche"]})",
         true},
        {"unknown keys of any shape are skipped", R"({"version":3,"entries":[{"id":"a","extra":{"x":[1,{"y":null},
            "\u0041",true,false,-1.5e3]},"createdAt":1,"modifiedAt":2,"more":[]}],"x":{"settings":5}})",
         true},
        {"keys in any order", R"({"settings":{"autoLockMinutes":1},"categories":["a"],"entries":[{"modifiedAt":2,
            "favorite":true,"title":"T","createdAt":1,"id":"a"}]})",
         true},
        {"passwordChangedAt of other kinds means unknown",
         R"({"entries":[{"id":"a","createdAt":1,"modifiedAt":2,"passwordChangedAt":18446744073709551615},
            {"id":"b","createdAt":1,"modifiedAt":2,"passwordChangedAt":1.5},
            {"id":"c","createdAt":1,"modifiedAt":2,"passwordChangedAt":"2024-01-01"},
            {"id":"d","createdAt":1,"modifiedAt":2,"passwordChangedAt":{"a":[]}},
            {"id":"e","createdAt":1,"modifiedAt":2,"passwordChangedAt":-9223372036854775808}]})",
         true},
        {"custom fields: hidden by type, unknown types read as text",
         R"({"entries":[{"id":"a","createdAt":1,"modifiedAt":2,"customFields":[{"label":"P","value":"1","type":"pin"},
            {"label":"Q","type":"nonsense","hidden":true},{"value":"v","type":null,"hidden":null},{}]}]})",
         true},
        {"blanks everywhere and a byte order mark",
         "\xEF\xBB\xBF \n{ \"entries\" : [ { \"id\" : \"a\" , \"tags\" : [ \"t\" ] , \"createdAt\" : 1 ,"
         " \"modifiedAt\" : 2 } ] , \"categories\" : [ ] } \r\n\t",
         true},

        // Repeated keys: the later value counts, read by the tree.
        {"repeated entry key", R"({"entries":[{"id":"a","title":"x","title":"y","createdAt":1,"modifiedAt":2}]})",
         false},
        {"repeated key whose first value has the wrong type",
         R"({"entries":[{"id":"a","title":5,"title":"y","createdAt":1,"modifiedAt":2}]})", false},
        {"repeated top-level key", R"({"entries":[{"id":"a"}],"entries":[]})", false},
        // Wrong types: the tree path's errors.
        {"entries not a list", R"({"entries":{}})", false},
        {"entry not an object", R"({"entries":[1]})", false},
        {"title not a text", R"({"entries":[{"id":"a","title":5}]})", false},
        {"favorite not a truth value", R"({"entries":[{"id":"a","favorite":"yes"}]})", false},
        {"time with a fraction", R"({"entries":[{"id":"a","createdAt":1.0,"modifiedAt":2}]})", false},
        {"time beyond 64 bits", R"({"entries":[{"id":"a","createdAt":9223372036854775808,"modifiedAt":2}]})", false},
        {"tag not a text", R"({"entries":[{"id":"a","tags":["t",1]}]})", false},
        {"one-time code without its secret", R"({"entries":[{"id":"a","otp":{"digits":6}}]})", false},
        {"one-time code not an object", R"({"entries":[{"id":"a","otp":"x"}]})", false},
        {"custom field hidden not a truth value", R"({"entries":[{"id":"a","customFields":[{"hidden":1}]}]})", false},
        {"categories not a list", R"({"categories":"Login"})", false},
        {"settings not an object", R"({"settings":[]})", false},
        {"settings value of the wrong type", R"({"settings":{"autoLockMinutes":"5"}})", false},
        {"top level a list", "[]", false},
        {"top level a text", R"("x")", false},
        // Not JSON: the tree path's syntax errors, also where a wrong type comes first.
        {"empty", "", false},
        {"cut off", R"({"entries":[{"id":"a"})", false},
        {"trailing comma", R"({"entries":[{"id":"a",}]})", false},
        {"text after the object", R"({} x)", false},
        {"malformed UTF-8", "{\"entries\":[{\"id\":\"\xC3\x28\"}]}", false},
        {"wrong type before a syntax error", R"({"entries":[{"title":5}],x})", false},
        {"nested deeper than the limit", "{\"x\":" + std::string(40, '[') + std::string(40, ']') + "}", false},
        {"a NUL after the object", "{\"entries\":[]}\0garbage"s, false},
    };
}

class PayloadReader : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the clock before each test of this fixture. Without it an entry such as
        // {"title":"T"} would get slightly different times on the two readings, and the outcomes
        // would differ although both routes are right.
        Environment::current().clock = [] { return kPayloadNow; };
    }
};

}  // namespace

TEST_F(PayloadReader, BuildsTheTreePathsModelOrFailsWithItsError) {
    for (const PayloadCase& c : payloadCases()) {
        // Checked apart from the outcome because decode hides which route it took: a direct reader
        // that gave up on every text would still produce equal outcomes through the fallback.
        EXPECT_EQ(readPayloadDirectly(c.text).has_value(), c.direct) << c.name;
        EXPECT_EQ(outcome(c.text, false), outcome(c.text, true)) << c.name;
    }
}

// Large payloads are read in two halves at once from an entry boundary guessed near the middle;
// wherever the guess lands, and whichever half holds a fault, the result is the tree path's.
TEST_F(PayloadReader, LargePayloadsReadInHalvesAgreeWithTheTreePath) {
    // The extra text goes in right after the notes value, so it must be empty or start with a
    // comma. The 200 filler characters give each entry roughly 250 bytes, and the times are left
    // out, which makes the fixed clock matter here as well.
    const auto entryText = [](int i, const std::string& extra) {
        return R"({"id":"id-)" + std::to_string(i) + R"(","title":"Titel )" + std::to_string(i) + R"(","notes":")" +
               std::string(200, 'n') + "\"" + extra + "}";
    };
    const auto payload = [&](int count, const std::function<std::string(int)>& extraOf) {
        std::string text = R"({"entries":[)";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + entryText(i, extraOf(i));
        return text + R"(],"categories":["Login"]})";
    };
    const auto none = [](int) { return std::string(); };
    // Objects with an "id" inside one entry, across the middle: the guess lands inside it.
    std::string nested = R"(,"customFields":[)";
    // Each object takes 35 bytes with its comma, so the list is about 140,000 bytes long. Placed
    // in entry 500 of 1000, with some 123,000 bytes of plain entries on either side, it covers the
    // middle of the text, and the objects in it look like the start of an entry.
    for (int i = 0; i < 4000; ++i)
        nested += (i ? "," : "") + std::string(R"({"id":"f","label":"l","value":"v"})");
    nested += "]";
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string plain = payload(2000, none);
    // The 2000 plain entries come to about 496,000 bytes. Should entryText or the count shrink
    // below the bound, the test stops here instead of passing on a text too small to count as
    // large.
    ASSERT_GE(plain.size(), 256u * 1024);
    std::string faultInSecondHalf = plain;
    // Fourteen characters are the whole of "id":"id-1500" with its quotes; the replacement lacks
    // the quote that opens the value. Entry 1500 of 2000 lies about three quarters into the text,
    // well inside the second half.
    faultInSecondHalf.replace(faultInSecondHalf.find(R"("id":"id-1500")"), 14, R"("id":id-1500")");
    std::string faultInFirstHalf = plain;
    // The closing quote in the search text keeps it from matching id-1000 and its neighbours. The
    // replacement is valid JSON with an object in place of the id text, so this fault is one of
    // type and not of syntax.
    faultInFirstHalf.replace(faultInFirstHalf.find(R"("id":"id-100")"), 13, R"("id":{"x":1})");
    const Case cases[] = {
        {"program's own text", plain},
        {"nested objects with ids across the middle",
         payload(1000, [&](int i) { return i == 500 ? nested : std::string(); })},
        {"a syntax error in the second half", faultInSecondHalf},
        {"a value of another type in the first half", faultInFirstHalf},
        {"times missing in the second half",
         payload(2000, [](int i) { return i >= 1200 ? std::string(R"(,"createdAt":null)") : std::string(); })},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.text, false), outcome(c.text, true)) << c.name;
    // The comparison above would also pass if the direct reader always gave up, so the program's
    // own text must be read directly here.
    const std::optional<VaultData> read = readPayloadDirectly(plain);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 2000);
    // The order matters: swapped halves, or an entry lost or doubled at the seam, would shift the
    // ids against their index.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(read->entries[i].id, QStringLiteral("id-%1").arg(i));
}

TEST_F(PayloadReader, AgreesWithTheTreePathOnEveryTruncationAndOnChangedBytes) {
    const std::string text = richPayload();
    // Begins with the empty text and ends one byte short of the full one, which the case table
    // already covers.
    for (std::size_t length = 0; length < text.size(); ++length) {
        const std::string cut = text.substr(0, length);
        ASSERT_EQ(outcome(cut, false), outcome(cut, true)) << cut;
    }
    // Nine replacement bytes for each position. A change may hit a key instead of a value: if "id"
    // becomes "0d", the entry has no id any more, and outcome() shows the newly made one as
    // "<new>" on both routes.
    const char replacements[] = {'"', '\\', '}', ']', ',', '0', '.', '\x80', '\0'};
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const char c : replacements) {
            std::string changed = text;
            changed[at] = c;
            // Stops at the first difference and prints the changed text, which is all that is
            // needed to repeat the case.
            ASSERT_EQ(outcome(changed, false), outcome(changed, true)) << changed;
        }
    }
}

namespace {

// The record as text, or the error's type and message.
std::string envelopeOutcome(const std::string& text, bool treeOnly) {
    try {
        // The same pair of routes as in outcome(), here for the envelope: fromJson on a parsed
        // tree against parse on the raw text.
        const VaultFile file = treeOnly ? VaultFile::fromJson(json::parseObject(std::string_view(text)))
                                        : VaultFile::parse(std::string_view(text));
        // Writing the record back gives one text to compare, so each field that toJson writes
        // takes part without being listed here.
        return json::dump(file.toJson());
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
}

std::string fullEnvelope() {
    // One set of parameters serves the file, the recovery key and the member, so their JSON
    // objects occur at several depths of the text.
    KdfParams kdf;
    kdf.salt = QStringLiteral("c2FsdA==");
    VaultFile file;
    file.version = 2;
    file.shared = true;
    file.kdf = kdf;
    file.encryption = EncryptionInfo{QStringLiteral("aes-256-gcm"), QStringLiteral("aXY="), QStringLiteral("dGFn")};
    file.data = "Y2lwaGVydGV4dA==";
    // The quotation marks and the umlaut make the written text contain escapes and multi-byte
    // characters outside the payload, where the truncations and changed bytes can then cut into
    // them.
    file.sync = SyncMeta{1700000000000, QString::fromUtf8("Gerät \"1\""), QStringLiteral("c3Vt")};
    file.setWrappedKey(EncryptedBlob{QStringLiteral("d2s="), QStringLiteral("d2k="), QStringLiteral("d3Q=")});
    file.setRecoveryKey(EncryptedBlob{QStringLiteral("cms="), QStringLiteral("cmk="), QStringLiteral("cnQ=")}, kdf);
    // An empty container is assigned first because the member is added through members->, which
    // needs something to point to.
    file.members = VaultMembers();
    file.members->insertOrAssign(QStringLiteral("z"),
                                 VaultMember{QStringLiteral("z@x"), VaultMemberRole::owner, "wk", "wi", "wt", kdf});
    return vaultFileUtf8(file).toStdString();
}

}  // namespace

TEST(EnvelopeReader, BuildsTheTreePathsRecordOrFailsWithItsError) {
    // A complete encryption object without the outer braces, so each text below can put it first
    // and vary only what follows.
    const std::string enc = R"("encryption":{"algorithm":"aes-256-gcm","iv":"aXY=","tag":"dGFn"})";
    // No expected result is given, only agreement with the tree path, so texts that yield a record
    // stand beside texts that fail. The two "data" keys, QUJD and then REVG, check that the
    // envelope reader treats a repeated key as the tree does.
    const std::vector<std::string> texts = {
        fullEnvelope(),
        "{" + enc + R"(,"data":"QUJD"})",
        "{" + enc + R"(,"data":"\u0051UJD","unknown":[1,{"a":null}],"version":3})",
        "\xEF\xBB\xBF { " + enc + R"( , "data" : "" } )",
        "{" + enc + R"(,"data":"QUJD","kdf":null,"sync":null,"shared":"yes"})",
        "{" + enc + R"(,"data":5})",
        "{" + enc + "}",
        "{" + enc + R"(,"data":"QUJD","data":"REVG"})",
        "{" + enc + R"(,"data":"QUJD","kdf":"x"})",
        R"({"data":"QUJD"})",
        "{" + enc + R"(,"data":"QUJD",})",
        "{" + enc + R"(,"data":"QUJD"} x)",
        "{" + enc + ",\"data\":\"QU\xC3\x28JD\"}",
        "[]",
        "",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(envelopeOutcome(text, false), envelopeOutcome(text, true)) << text;
}

TEST(EnvelopeReader, AgreesWithTheTreePathOnEveryTruncationAndOnChangedBytes) {
    const std::string text = fullEnvelope();
    // The complete envelope is the first text of the table above, so the loop can stop before the
    // full length.
    for (std::size_t length = 0; length < text.size(); ++length) {
        const std::string cut = text.substr(0, length);
        ASSERT_EQ(envelopeOutcome(cut, false), envelopeOutcome(cut, true)) << cut;
    }
    // Eight bytes for each position, among them a lone UTF-8 continuation byte, which makes the
    // text malformed wherever it replaces a plain character.
    const char replacements[] = {'"', '\\', '}', ']', ',', '0', 'n', '\x80'};
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const char c : replacements) {
            std::string changed = text;
            changed[at] = c;
            ASSERT_EQ(envelopeOutcome(changed, false), envelopeOutcome(changed, true)) << changed;
        }
    }
}
