/*
 * Checks how a vault file is turned into JSON and read back. The writer tests start from one full
 * file, change a few fields and compare the top-level keys in order, which shows which blocks are
 * written together and which are dropped; one golden text fixes the exact output. The reader tests
 * work from literal JSON: defaults for what is absent, parts that are ignored, escapes, and the
 * exceptions that end a read. Every test builds its own values, so no state passes between them.
 */
#include "app/core/model/VaultFile.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lockmere;

namespace {

// Sets the salt alone. The other parameters keep their defaults, which the golden text below shows
// as argon2id, 65536, 3 and 4.
KdfParams kdf(const char* salt) {
    KdfParams p;
    p.salt = QString::fromLatin1(salt);
    return p;
}

// The braces fill the fields by position. The wrapped key, IV and tag are all text, so a changed
// field order would still compile and only show up in the golden text.
VaultMember member(const char* email, VaultMemberRole role) {
    return VaultMember{QString::fromLatin1(email), role, "wk", "wi", "wt", kdf("ms")};
}

// A personal file with a key slot and a complete, enabled recovery block.
VaultFile fullFile() {
    VaultFile f;
    f.version = 1;
    f.kdf = kdf("salt");
    f.encryption = EncryptionInfo{"aes-256-gcm", "iv", "tag"};
    f.data = "ct";
    f.sync = SyncMeta{42, "dev", "sum"};
    // Fills the three slot values at once. They are separate optionals, which is why the cases
    // below can reset them one by one.
    f.setWrappedKey(EncryptedBlob{"wk", "wi", "wt"});
    // Also leaves recovery enabled: nothing here sets recoveryEnabled, yet the unchanged file is
    // expected to write its recovery keys.
    f.setRecoveryKey(EncryptedBlob{"rk", "ri", "rt"}, kdf("rs"));
    return f;
}

// Lists the top-level keys only, in the order the object holds them. The tests rely on Json
// keeping insertion order; a sorted object would put "data" before "version".
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items())
        keys.push_back(key);
    return keys;
}

using Keys = std::vector<std::string>;

}  // namespace

TEST(VaultFileWriter, FormsAndTheirKeys) {
    const Keys base{"version", "encryption", "data", "sync"};
    const Keys slot{"wrappedVaultKey", "wrappingIv", "wrappingTag"};
    // This group is written whole or not at all. It needs the enabled flag, all three values and
    // the kdf, and the last three cases each take away one of these.
    const Keys recovery{"recoveryEnabled", "recoveryWrappedVaultKey", "recoveryIv", "recoveryTag", "recoveryKdf"};
    // Joins the groups in the order given, and that order is part of the expectation. For example,
    // base, kdf and slot give eight keys, from "version" to "wrappingTag".
    const auto concat = [](std::initializer_list<Keys> parts) {
        Keys all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const struct {
        const char* name;
        std::function<void(VaultFile&)> change;
        Keys keys;
    } cases[] = {
        {"personal with slot and recovery", [](VaultFile&) {}, concat({base, {"kdf"}, slot, recovery})},
        {"personal without slot (legacy)",
         [](VaultFile& f) {
             // Without a slot the top-level kdf is still written, so a file of this form keeps its
             // derivation parameters.
             f.wrappedVaultKey.reset();
             f.wrappingIv.reset();
             f.wrappingTag.reset();
             f.recoveryEnabled = false;
         },
         concat({base, {"kdf"}})},
        {"two of three slot values write none", [](VaultFile& f) { f.wrappingTag.reset(); },
         concat({base, {"kdf"}, recovery})},
        {"version 1 marked shared stays personal",
         [](VaultFile& f) {
             // The version decides before the flag does: in version 1 neither "shared" nor
             // "members" is written, and the personal slot stays.
             f.shared = true;
             f.members = VaultMembers();
             f.members->insertOrAssign("u1", member("a@x", VaultMemberRole::owner));
         },
         concat({base, {"kdf"}, slot, recovery})},
        {"shared v2 drops top-level kdf and slot",
         [](VaultFile& f) {
             // In this form each member carries a kdf and slot of its own, so the top-level ones
             // are left out although they are still set in the object. The recovery block does not
             // depend on the form and stays.
             f.version = 2;
             f.shared = true;
             f.members = VaultMembers();
             f.members->insertOrAssign("u1", member("a@x", VaultMemberRole::owner));
         },
         concat({base, {"shared", "members"}, recovery})},
        {"shared v2 without members map",
         [](VaultFile& f) {
             // The members optional stays empty here, so its key is missing altogether instead of
             // being written as an empty object.
             f.version = 2;
             f.shared = true;
             f.recoveryEnabled = false;
         },
         concat({base, {"shared"}})},
        {"v2 not shared is personal", [](VaultFile& f) { f.version = 2; }, concat({base, {"kdf"}, slot, recovery})},
        {"partial recovery block writes none of it", [](VaultFile& f) { f.recoveryTag.reset(); },
         concat({base, {"kdf"}, slot})},
        {"recovery block without its kdf", [](VaultFile& f) { f.recoveryKdf.reset(); }, concat({base, {"kdf"}, slot})},
        {"complete recovery block but disabled", [](VaultFile& f) { f.recoveryEnabled = false; },
         concat({base, {"kdf"}, slot})},
    };
    for (const auto& c : cases) {
        // A fresh file for each case, so that no change leaks into the next one.
        VaultFile f = fullFile();
        c.change(f);
        EXPECT_EQ(keysOf(f.toJson()), c.keys) << c.name;
    }
}

TEST(VaultFileWriter, SharedFileGoldenText) {
    VaultFile f;
    f.version = 2;
    f.shared = true;
    // Set on purpose although a shared file must not write it: the expected text has no top-level
    // kdf and no "ignored".
    f.kdf = kdf("ignored");
    f.encryption = EncryptionInfo{"aes-256-gcm", "iv", "tag"};
    f.data = "ct";
    // Too large for 32 bits, so a narrowing anywhere on the way to the text would change the
    // number.
    f.sync = SyncMeta{1700000000000, "dev", "sum"};
    f.members = VaultMembers();
    // Inserted in reverse alphabetical order, so the expected text tells insertion order from
    // sorting.
    f.members->insertOrAssign("z-user", member("z@x", VaultMemberRole::owner));
    f.members->insertOrAssign("a-user", member("a@x", VaultMemberRole::editor));
    EXPECT_EQ(f.serialize().toStdString(),
              R"({"version":2,"encryption":{"algorithm":"aes-256-gcm","iv":"iv","tag":"tag"},"data":"ct",)"
              R"("sync":{"lastModified":1700000000000,"deviceId":"dev","checksum":"sum"},"shared":true,"members":{)"
              R"("z-user":{"email":"z@x","role":"owner","wrappedVaultKey":"wk","wrappingIv":"wi","wrappingTag":"wt",)"
              R"("kdf":{"algorithm":"argon2id","memory":65536,"iterations":3,"parallelism":4,"salt":"ms"}},)"
              R"("a-user":{"email":"a@x","role":"editor","wrappedVaultKey":"wk","wrappingIv":"wi","wrappingTag":"wt",)"
              R"("kdf":{"algorithm":"argon2id","memory":65536,"iterations":3,"parallelism":4,"salt":"ms"}}}})");
}

TEST(VaultFileReader, MembersKeepFileOrderAndRoundTrip) {
    // The ids m, b, x are in no sorted order. The text also leaves out the emails, the sync block
    // and the encryption algorithm, none of which may fail the read.
    const std::string text =
        R"({"version":2,"shared":true,"encryption":{"iv":"i","tag":"t"},"data":"d","members":{)"
        R"("m":{"role":"viewer","wrappedVaultKey":"1","wrappingIv":"1","wrappingTag":"1","kdf":{"salt":"s"}},)"
        R"("b":{"role":"owner","wrappedVaultKey":"2","wrappingIv":"2","wrappingTag":"2","kdf":{"salt":"s"}},)"
        R"("x":{"role":"admin","wrappedVaultKey":"3","wrappingIv":"3","wrappingTag":"3","kdf":{"salt":"s"}}}})";
    const VaultFile f = VaultFile::parse(std::string_view(text));
    // Stops the test here if the map is absent, because the lines below dereference it.
    ASSERT_TRUE(f.members.has_value());
    EXPECT_EQ(f.members->userIds(), (QStringList{"m", "b", "x"}));
    EXPECT_EQ(f.members->find("b")->role, VaultMemberRole::owner);
    EXPECT_EQ(f.members->find("x")->role, VaultMemberRole::viewer);  // unknown role
    EXPECT_EQ(f.members->find("m")->email, QString());

    // The first read took the bytes through a string_view, this one takes the QString that
    // serialize returns, so both overloads are covered.
    const VaultFile again = VaultFile::parse(f.serialize());
    EXPECT_EQ(again.members->userIds(), (QStringList{"m", "b", "x"}));
    // Equality holds although "admin" is gone from the text: the first read already turned it into
    // viewer, and viewer is what was written and read again.
    EXPECT_EQ(again, f);
}

TEST(VaultFileReader, Quirks) {
    // The extra text goes in just before the closing brace, so it has to be empty or start with a
    // comma.
    const auto read = [](const char* extra) {
        return VaultFile::parse(QString::fromUtf8(R"({"encryption":{"iv":"i","tag":"t"},"data":"d")") +
                                QString::fromUtf8(extra) + QStringLiteral("}"));
    };
    const VaultFile minimal = read("");
    EXPECT_EQ(minimal.version, 1);
    EXPECT_EQ(minimal.sync, SyncMeta());
    EXPECT_EQ(minimal.encryption.algorithm, QStringLiteral("aes-256-gcm"));
    // The optionals are tested for presence, not for content.
    EXPECT_FALSE(minimal.kdf || minimal.members || minimal.wrappedVaultKey || minimal.recoveryKdf);
    EXPECT_FALSE(minimal.shared || minimal.recoveryEnabled);

    // Only a literal true counts.
    EXPECT_TRUE(read(R"(,"shared":true)").shared);
    EXPECT_FALSE(read(R"(,"shared":"true")").shared);
    EXPECT_FALSE(read(R"(,"shared":1)").shared);
    EXPECT_TRUE(read(R"(,"recoveryEnabled":true)").recoveryEnabled);
    EXPECT_FALSE(read(R"(,"recoveryEnabled":"true")").recoveryEnabled);

    // Members of a version-1 file are ignored and not written back.
    const VaultFile v1 = read(R"(,"version":1,"shared":true,"members":{"u":{}},"kdf":{"salt":"s"})");
    EXPECT_TRUE(v1.shared);
    // The member "u" is an empty object, which has no kdf and would fail the read of a shared
    // version 2 file. Here it passes because the map is not looked at.
    EXPECT_FALSE(v1.members.has_value());
    const std::string back = v1.serialize().toStdString();
    // Searches the whole text for the bare word, so it would also be found as a value or inside
    // another key.
    EXPECT_EQ(back.find("shared"), std::string::npos);
    EXPECT_EQ(back.find("members"), std::string::npos);

    const VaultFile k = read(R"(,"kdf":{"salt":"s"})");
    // Each missing parameter gets its default on its own; only the salt has to be present.
    EXPECT_EQ(*k.kdf, (KdfParams{"argon2id", 65536, 3, 4, "s"}));
}

TEST(VaultFileReader, PayloadTextWithEscapesIsReadAsItsCharacters) {
    // Another writer may escape the slash of base64 text; the payload is the same either way,
    // read straight from the bytes or through the tree, and is written back plain.
    const char* text = R"({"encryption":{"iv":"i","tag":"t"},"data":"ab\/c\u002Bd="})";
    // The braced list lives as long as the loop, so the reference to each parsed file stays valid.
    for (const VaultFile& f : {VaultFile::parse(std::string_view(text)), VaultFile::parse(QString::fromUtf8(text))}) {
        EXPECT_EQ(f.data, QByteArray("ab/c+d="));
        EXPECT_TRUE(f.serialize().contains(QStringLiteral(R"("data":"ab/c+d=")")));
    }
}

TEST(VaultFileReader, FailuresOfTheWholeRead) {
    // Each text has a single defect, and one is enough to fail the whole read. A wrong type is not
    // forgiven here as it is for "shared", which then just reads as false. The member case is two
    // adjacent literals that form one element; a comma between them would split it.
    const char* cases[] = {
        R"({"data":"d"})",                                                       // no encryption
        R"({"encryption":{"iv":"i","tag":"t"}})",                                // no data
        R"({"encryption":{"iv":"i"},"data":"d"})",                               // no tag
        R"({"encryption":{"iv":"i","tag":"t"},"data":"d","version":"2"})",       // version as text
        R"({"encryption":{"iv":"i","tag":"t"},"data":"d","kdf":{"memory":1}})",  // kdf without salt
        R"({"encryption":{"iv":"i","tag":"t"},"data":"d","wrappingIv":5})",
        R"({"version":2,"shared":true,"encryption":{"iv":"i","tag":"t"},"data":"d",)"
        R"("members":{"u":{"wrappedVaultKey":"1","wrappingIv":"1","wrappingTag":"1"}}})",  // member without kdf
        R"([])",
    };
    for (const char* c : cases)
        EXPECT_THROW(VaultFile::parse(std::string_view(c)), JsonShapeError) << c;
    // Text that is not JSON at all raises a different type than well-formed JSON of the wrong
    // shape.
    EXPECT_THROW(VaultFile::parse(QStringLiteral("nicht json")), JsonSyntaxError);
}

TEST(VaultFileReader, LastModifiedForms) {
    // A time text without a zone is read as local time, so the expected value is computed on the
    // machine that runs the test and not written as a number.
    const qint64 localNoon = QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
    const struct {
        // Raw JSON that is pasted in as it stands, so texts bring their own quotes. With an offset
        // of +01:00, 10:30:00.250 is 09:30:00.250 UTC, one hour less 250 ms before the first
        // value.
        const char* value;
        qint64 expected;
    } cases[] = {
        {"1705314600000", 1705314600000},
        {R"("2024-01-15T10:30:00Z")", 1705314600000},
        {R"("2024-01-15T10:30:00.250+01:00")", 1705311000250},
        {R"("2024-01-15T12:00:00")", localNoon},
        {R"("2024-01-15 12:00:00")", localNoon},
        {R"("gestern")", 0},
        {"true", 0},
        {"1.5", 0},
        {"null", 0},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"lastModified":)") + c.value + "}";
        // Values that cannot be used, such as a word, a fraction or null, give 0 and do not throw.
        // The missing device id and checksum do no harm either.
        EXPECT_EQ(SyncMeta::fromJson(json::parse(std::string_view(text))).lastModified, c.expected) << c.value;
    }
}

TEST(KdfParamsTest, DefaultsHaveAFreshSaltEachTime) {
    const KdfParams a = KdfParams::defaults();
    const KdfParams b = KdfParams::defaults();
    EXPECT_EQ(a.algorithm, QStringLiteral("argon2id"));
    EXPECT_EQ(a.memory, 65536);
    EXPECT_EQ(a.iterations, 3);
    EXPECT_EQ(a.parallelism, 4);
    // 32 bytes in base64 take 11 groups of 4 characters, so 44 with the padding.
    EXPECT_EQ(a.salt.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(a.salt.toLatin1()).size(), 32);
    // Would fail if the salt were made once and then reused for later calls.
    EXPECT_NE(a.salt, b.salt);
}
