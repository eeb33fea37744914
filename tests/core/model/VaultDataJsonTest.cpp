/*
 * Pins down how the vault's records are read from JSON and written back, including defaults,
 * omissions, key order and the error for wrong input. Most tests read a short text and compare
 * what the record writes afterwards, so reader and writer are checked together. The later ones
 * build records through create and copyWith and check default values, clearing of fields, equality
 * and the tag list. The shared fixture fixes the clock, because missing times and copies take the
 * current time and the expected texts contain it.
 */
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultEntryRef.h"
#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "tests/support/Overrides.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace lockmere;

namespace {

// Differs from the times used in the inputs, such as 1, 2 or 5, so a result shows at once whether
// a time was read or filled in.
constexpr qint64 kNow = 1700000000123;

class VaultDataJson : public ::testing::Test {
protected:
    void SetUp() override {
        Environment::current().clock = [] { return kNow; };
    }
};

// Goes from text to tree to record and back to text. Any error from parsing or from fromJson is
// passed on to the caller, so this suits only inputs that should be readable.
template <typename T>
std::string reread(const char* input) {
    return json::dump(T::fromJson(json::parse(std::string_view(input))).toJson());
}

struct ReaderCase {
    const char* name;
    // Holds one instance of the reread template. As they all take and return the same types, one
    // table can mix entries, custom fields, settings and whole vaults.
    std::function<std::string(const char*)> reread;
    const char* input;
    const char* written;  // what the record writes after reading `input`
};

}  // namespace

// Reading fills the documented defaults; writing leaves out what is absent or empty.
TEST_F(VaultDataJson, ReaderDefaultsAndWriterOmissions) {
    // The expected texts are compared character by character, so they also fix the order in which
    // keys are written. An example of partial input: a generator with length 8 and symbols false
    // keeps both values, and the three missing switches are filled with true. For a custom field
    // the type decides about hiding only when "hidden" is missing, so a pin is hidden, but a
    // secret with an explicit false is not.
    const ReaderCase cases[] = {
        {"entry with only id", reread<VaultEntry>, R"({"id":"a"})",
         R"({"id":"a","title":"Unbenannt","favorite":false,"createdAt":1700000000123,"modifiedAt":1700000000123})"},
        {"nulls read as missing", reread<VaultEntry>,
         R"({"id":"a","title":null,"notes":null,"tags":null,"favorite":null,"createdAt":5,"modifiedAt":null})",
         R"({"id":"a","title":"Unbenannt","favorite":false,"createdAt":5,"modifiedAt":1700000000123})"},
        {"empty lists are not written", reread<VaultEntry>,
         R"({"id":"a","title":"T","customFields":[],"tags":[],"createdAt":1,"modifiedAt":2})",
         R"({"id":"a","title":"T","favorite":false,"createdAt":1,"modifiedAt":2})"},
        {"key order of the input does not matter; unknown keys are dropped", reread<VaultEntry>,
         R"({"passwordChangedAt":9,"modifiedAt":2,"createdAt":1,"favorite":true,"tags":["t"],"category":"Login",
            "customFields":[{"label":"L","value":"V"}],"iconBase64":"aWNv","iconUrl":"u","notes":"n",
            "otp":{"secret":"S"},"website":"w","email":"e","password":"p","username":"u","title":"T","id":"a",
            "unknown":1})",
         R"({"id":"a","title":"T","username":"u","password":"p","email":"e","website":"w",)"
         R"("otp":{"secret":"S","algorithm":"SHA1","digits":6,"period":30},"notes":"n","iconUrl":"u","iconBase64":"aWNv",)"
         R"("customFields":[{"label":"L","value":"V","hidden":false,"type":"text"}],"category":"Login","tags":["t"],)"
         R"("favorite":true,"createdAt":1,"modifiedAt":2,"passwordChangedAt":9})"},
        {"passwordChangedAt as text is absent", reread<VaultEntry>,
         R"({"id":"a","title":"T","createdAt":1,"modifiedAt":2,"passwordChangedAt":"2024-01-01"})",
         R"({"id":"a","title":"T","favorite":false,"createdAt":1,"modifiedAt":2})"},
        {"passwordChangedAt as fraction is absent", reread<VaultEntry>,
         R"({"id":"a","title":"T","createdAt":1,"modifiedAt":2,"passwordChangedAt":1.5})",
         R"({"id":"a","title":"T","favorite":false,"createdAt":1,"modifiedAt":2})"},
        {"pin without hidden reads hidden", reread<CustomField>, R"({"label":"PIN","value":"1","type":"pin"})",
         R"({"label":"PIN","value":"1","hidden":true,"type":"pin"})"},
        {"unknown type reads as visible text", reread<CustomField>, R"({"label":"PIN","value":"1","type":"geheim"})",
         R"({"label":"PIN","value":"1","hidden":false,"type":"text"})"},
        {"explicit hidden wins over the type", reread<CustomField>, R"({"type":"secret","hidden":false})",
         R"({"label":"","value":"","hidden":false,"type":"secret"})"},
        {"otp with only secret", reread<TotpConfig>, R"({"secret":"JBSW"})",
         R"({"secret":"JBSW","algorithm":"SHA1","digits":6,"period":30})"},
        {"empty settings", reread<VaultSettings>, R"({})",
         R"({"clipboardClearSeconds":30,"autoLockMinutes":5,)"
         R"("defaultGenerator":{"length":20,"uppercase":true,"lowercase":true,"digits":true,"symbols":true}})"},
        {"empty history is not written", reread<VaultSettings>,
         R"({"clipboardClearSeconds":0,"autoLockMinutes":0,"defaultGenerator":{"length":8,"symbols":false},"generatorHistory":[]})",
         R"({"clipboardClearSeconds":0,"autoLockMinutes":0,)"
         R"("defaultGenerator":{"length":8,"uppercase":true,"lowercase":true,"digits":true,"symbols":false}})"},
        {"excludeChars kept", reread<GeneratorConfig>, R"({"excludeChars":"lI1"})",
         R"({"length":20,"uppercase":true,"lowercase":true,"digits":true,"symbols":true,"excludeChars":"lI1"})"},
        {"history item", reread<GeneratorHistoryItem>,
         R"({"charset":"A-Z","length":3,"generatedAt":4,"password":"abc"})",
         R"({"password":"abc","generatedAt":4,"length":3,"charset":"A-Z"})"},
        {"vault data without categories and settings", reread<VaultData>, R"({"entries":[]})",
         R"({"entries":[],"categories":[],"settings":{"clipboardClearSeconds":30,"autoLockMinutes":5,)"
         R"("defaultGenerator":{"length":20,"uppercase":true,"lowercase":true,"digits":true,"symbols":true}}})"},
    };
    // The case name is printed with a failure, as the record type cannot be seen from the loop.
    for (const auto& c : cases)
        EXPECT_EQ(c.reread(c.input), c.written) << c.name;
}

// A present value of the wrong JSON type, or a missing required key, fails the whole read.
TEST_F(VaultDataJson, WrongTypesAndMissingRequiredKeysFail) {
    // Each payload is well-formed JSON with a single fault. Leaving out id, title or times does no
    // harm, since those have defaults, so the named fault is what makes the read fail. For
    // createdAt the form counts and not just the value: 1e3 equals 1000 but is read as floating
    // point and refused, and 18446744073709551615 fits only an unsigned 64-bit number.
    const struct {
        const char* name;
        const char* payload;
    } cases[] = {
        {"otp without secret", R"({"entries":[{"title":"T","otp":{"digits":6}}]})"},
        {"title is a number", R"({"entries":[{"title":5}]})"},
        {"favorite as text", R"({"entries":[{"favorite":"true"}]})"},
        {"createdAt with fraction", R"({"entries":[{"createdAt":1.5}]})"},
        {"createdAt with exponent", R"({"entries":[{"createdAt":1e3}]})"},
        {"createdAt beyond 64 bits", R"({"entries":[{"createdAt":18446744073709551615}]})"},
        {"tag that is not a text", R"({"entries":[{"tags":["a",1]}]})"},
        {"custom field that is not an object", R"({"entries":[{"customFields":["x"]}]})"},
        {"hidden as text", R"({"entries":[{"customFields":[{"hidden":"yes"}]}]})"},
        {"type as number", R"({"entries":[{"customFields":[{"type":1}]}]})"},
        {"entries not a list", R"({"entries":{}})"},
        {"categories with a number", R"({"categories":[1]})"},
        {"settings not an object", R"({"settings":[]})"},
        {"history item without charset",
         R"({"settings":{"generatorHistory":[{"password":"a","generatedAt":1,"length":1}]}})"},
        {"generator length as text", R"({"settings":{"defaultGenerator":{"length":"20"}}})"},
    };
    // One bad field fails the whole vault; the reader does not drop the entry and carry on with
    // the others.
    for (const auto& c : cases)
        EXPECT_THROW(VaultData::decode(QString::fromUtf8(c.payload)), JsonShapeError) << c.name;

    // The error type separates two situations: valid JSON whose top level is not an object gives a
    // shape error, while a text that is cut off or not valid UTF-8 gives a syntax error.
    EXPECT_THROW(VaultData::decode(QStringLiteral("[]")), JsonShapeError);
    EXPECT_THROW(VaultData::decode(QStringLiteral("42")), JsonShapeError);
    EXPECT_THROW(VaultData::decode(QStringLiteral("{\"entries\":")), JsonSyntaxError);
    EXPECT_THROW(VaultData::decode(std::string_view("{\"a\":\"\xC3\x28\"}")), JsonSyntaxError);  // bad UTF-8
}

TEST_F(VaultDataJson, MissingIdReadsAsFreshUuidEachTime) {
    // The pattern is anchored at both ends and accepts lower case only, so braces around the id or
    // capital letters would fail. The fixed 4 and the [89ab] are the version and variant digits of
    // a random UUID.
    const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // Parsed once and read twice: both entries come from the same tree, so different ids can only
    // have been made during reading.
    const Json input = json::parse(std::string_view(R"({"title":"T"})"));
    const VaultEntry first = VaultEntry::fromJson(input);
    const VaultEntry second = VaultEntry::fromJson(input);
    EXPECT_TRUE(uuidV4.match(first.id).hasMatch()) << first.id.toStdString();
    EXPECT_TRUE(uuidV4.match(second.id).hasMatch());
    EXPECT_NE(first.id, second.id);
    // The times are filled in from the clock in the same way, but unlike the id they are equal for
    // both readings.
    EXPECT_EQ(first.createdAt, kNow);
    EXPECT_EQ(first.modifiedAt, kNow);
}

// The compact encoding escapes only quotation mark, backslash and control characters.
TEST_F(VaultDataJson, CompactEncodingGoldenText) {
    // The password holds one character of each kind that matters: the backslash and the control
    // characters must be escaped, while the slash, the byte 0x7f and the non-ASCII characters must
    // pass through unchanged. The custom field leaves hidden open, so the expected text shows it
    // as true because of its type.
    VaultEntry entry = VaultEntry::create({
        .id = QStringLiteral("e1"),
        .title = QStringLiteral("Konto \"Ü\""),
        .password = QString::fromUtf8("a\\b/c\x01\t\n\x7f€😀"),
        .customFields = {CustomField::create(QStringLiteral("PIN"), QStringLiteral("1234"), std::nullopt,
                                             FieldType::pin)},
        .tags = {QStringLiteral("x")},
        .favorite = true,
        .createdAt = 1700000000000,
        .modifiedAt = 1700000000001,
    });
    const VaultData data = VaultData::create({.entries = QList<VaultEntry>{entry}, .categories = QStringList{"Login"}});

    const QString expected = QString::fromUtf8(
        R"json({"entries":[{"id":"e1","title":"Konto \"Ü\"","password":"a\\b/c\u0001\t\n)json"
        "\x7f€😀"
        R"json(","customFields":[{"label":"PIN","value":"1234","hidden":true,"type":"pin"}],"tags":["x"],)json"
        R"json("favorite":true,"createdAt":1700000000000,"modifiedAt":1700000000001}],"categories":["Login"],)json"
        R"json("settings":{"clipboardClearSeconds":30,"autoLockMinutes":5,)json"
        R"json("defaultGenerator":{"length":20,"uppercase":true,"lowercase":true,"digits":true,"symbols":true}}})json");
    const QString encoded = data.encode();
    EXPECT_EQ(encoded.toStdString(), expected.toStdString());

    const VaultData back = VaultData::decode(encoded);
    ASSERT_EQ(back.entries.size(), 1);
    // Compared by itself, as comparing the entries would not notice a changed password. Encoding
    // the decoded data again then covers the remaining fields.
    EXPECT_EQ(back.entries[0].password, entry.password);
    EXPECT_EQ(back.encode(), encoded);
}

TEST_F(VaultDataJson, CreateFillsDefaults) {
    // A new vault starts with seven categories. Reading a text without "categories" gives an empty
    // list instead, so this default belongs to create and not to the reader.
    const VaultData data = VaultData::create();
    EXPECT_EQ(data.categories,
              (QStringList{"Login", "Email", "Banking", "Social", "Shopping", "Development", "Sonstiges"}));
    EXPECT_EQ(data.settings, VaultSettings());
    EXPECT_EQ(data.settings.clipboardClearSeconds, 30);
    EXPECT_EQ(data.settings.defaultGenerator.length, 20);

    const VaultEntry e = VaultEntry::create({.title = QStringLiteral("T")});
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(e.id.size(), 36);
    EXPECT_EQ(e.createdAt, kNow);
    EXPECT_EQ(e.modifiedAt, kNow);
    EXPECT_FALSE(e.favorite);

    // With nullopt the type decides, so a secret is hidden and a url is not; an explicit false
    // wins even for a password.
    EXPECT_TRUE(CustomField::create("a", "b", std::nullopt, FieldType::secret).hidden);
    EXPECT_FALSE(CustomField::create("a", "b", std::nullopt, FieldType::url).hidden);
    EXPECT_FALSE(CustomField::create("a", "b", false, FieldType::password).hidden);
    EXPECT_EQ(CustomField::create("a", "b").type, FieldType::text);
}

TEST_F(VaultDataJson, CopyWithTellsNotNamedFromNamedAsAbsent) {
    // The three times are all different, so a copy that mixed them up would be noticed.
    const VaultEntry original = VaultEntry::create({
        .id = QStringLiteral("id1"),
        .title = QStringLiteral("T"),
        .username = QStringLiteral("u"),
        .password = QStringLiteral("p"),
        .otp = TotpConfig{QStringLiteral("S")},
        .notes = QStringLiteral("n"),
        .iconBase64 = QStringLiteral("aWNv"),
        .tags = {QStringLiteral("t")},
        .createdAt = 10,
        .modifiedAt = 20,
        .passwordChangedAt = 15,
    });

    // Nothing named: only modifiedAt and favorite change.
    const VaultEntry same = original.copyWith(true);
    EXPECT_EQ(same.modifiedAt, kNow);
    EXPECT_TRUE(same.favorite);
    // The expected JSON is the original's own with two keys replaced, so a change to any other
    // written field makes the texts differ, including fields not checked one by one.
    Json expected = original.toJson();
    expected["favorite"] = true;
    expected["modifiedAt"] = kNow;
    EXPECT_EQ(json::dump(same.toJson()), json::dump(expected));

    // Named as absent clears; named with a value sets; the rest stays.
    const VaultEntry changed = original.copyWith(false, {
                                                            .title = QStringLiteral("T2"),
                                                            .password = QStringLiteral("p2"),
                                                            .otp = std::nullopt,
                                                            .notes = std::nullopt,
                                                            .tags = QStringList{},
                                                            .passwordChangedAt = std::optional<qint64>(),
                                                        });
    // username and iconBase64 were not named and must survive. A copy that treated "named as
    // absent" like "not named" would pass these lines but fail at otp, notes and passwordChangedAt
    // below.
    EXPECT_EQ(changed.id, QStringLiteral("id1"));
    EXPECT_EQ(changed.createdAt, 10);
    EXPECT_EQ(changed.iconBase64, QStringLiteral("aWNv"));
    EXPECT_EQ(changed.title, QStringLiteral("T2"));
    EXPECT_EQ(changed.username, QStringLiteral("u"));
    EXPECT_EQ(changed.password, QStringLiteral("p2"));
    EXPECT_FALSE(changed.otp.has_value());
    EXPECT_FALSE(changed.notes.has_value());
    // An empty list counts as a value here: it replaces the old tag "t" and does not mean that
    // tags were left unnamed.
    EXPECT_TRUE(changed.tags.isEmpty());
    EXPECT_FALSE(changed.passwordChangedAt.has_value());
}

// Equality looks only at id, modifiedAt and favorite.
TEST_F(VaultDataJson, EntryEqualityIsShallow) {
    VaultEntry a = VaultEntry::create({.id = QStringLiteral("x"), .title = QStringLiteral("T"), .modifiedAt = 1});
    VaultEntry b = a;
    // Neither change touches modifiedAt, so the two entries still count as equal. Code that needs
    // to notice a changed password cannot rely on this comparison unless modifiedAt was updated
    // too.
    b.password = QStringLiteral("other");
    b.title = QStringLiteral("other");
    EXPECT_EQ(a, b);
    // The copy names no field and keeps favorite, so the difference comes from modifiedAt alone,
    // which goes from 1 to the fixed clock value.
    EXPECT_NE(a, a.copyWith(a.favorite));  // new modifiedAt
    // favorite is now the only compared field in which the two differ.
    b.favorite = true;
    EXPECT_NE(a, b);

    // A reference compares its entry by the same shallow rule, so the added note changes nothing,
    // but its own isFirmVault does take part.
    const VaultEntryRef ref{a, QStringLiteral("v"), QStringLiteral("Tresor"), false};
    VaultEntryRef other = ref;
    other.entry.notes = QStringLiteral("n");
    EXPECT_EQ(ref, other);
    other.isFirmVault = true;
    EXPECT_NE(ref, other);
}

TEST_F(VaultDataJson, AllTagsAreUniqueAndSortedByCharacterCode) {
    VaultData data = VaultData::create();
    data.entries.append(VaultEntry::create({.title = "1", .tags = {"b", "a"}}));
    data.entries.append(VaultEntry::create({.title = "2", .tags = {"a", "C"}}));
    // The tag "a" occurs in both entries and is listed once. "C" comes first because capital
    // letters have lower character codes than small ones; sorting by a language's rules would put
    // it last.
    EXPECT_EQ(data.allTags(), (QStringList{"C", "a", "b"}));
}
