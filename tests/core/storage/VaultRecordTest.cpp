/*
 * Pins down the JSON form of a vault record: the keys written, what the reader fills in or
 * refuses, and how creation times are read and printed. The tests copy one base record and alter
 * it, then send it through toJson() and fromJson(). Round trips rely on the record's equality
 * operator, so the literal JSON strings are what shows a field lost on both sides. A creation time
 * counts as an instant plus a kind, local or UTC, and both must survive.
 */
#include "app/core/storage/VaultRecord.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// The time is built without a zone, so it is local time and prints without a suffix on a machine
// in whatever zone. The 123 milliseconds make a loss of precision visible.
VaultRecord localRecord() {
    VaultRecord r;
    r.id = QStringLiteral("lq2x9k1a");
    r.name = QStringLiteral("Privat");
    r.createdAt = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10, 123));
    r.isDefault = true;
    return r;
}

TEST(VaultRecord, WritesKeysInOrderAndLeavesOutFalseFlagsAndAbsentTexts) {
    VaultRecord plain = localRecord();
    EXPECT_EQ(plain.toJson().dump(),
              R"({"id":"lq2x9k1a","name":"Privat","createdAt":"2024-05-01T13:45:10.123","isDefault":true})");

    // isDefault is written even when false, whereas isShared and isFirmVault appear only when true
    // and the optional texts only when set.
    VaultRecord shared = plain;
    shared.isDefault = false;
    shared.isShared = true;
    shared.sharedVaultId = QStringLiteral("srv-1");
    shared.ownerEmail = QStringLiteral("a@b.de");
    shared.role = QStringLiteral("editor");
    shared.userId = QStringLiteral("u-7");
    shared.isFirmVault = true;
    shared.firmenkundeId = QStringLiteral("f-3");
    EXPECT_EQ(shared.toJson().dump(),
              R"({"id":"lq2x9k1a","name":"Privat","createdAt":"2024-05-01T13:45:10.123","isDefault":false,)"
              R"("isShared":true,"sharedVaultId":"srv-1","ownerEmail":"a@b.de","role":"editor","userId":"u-7",)"
              R"("isFirmVault":true,"firmenkundeId":"f-3"})");

    // For the plain record this also shows that the omitted keys read back as false and absent.
    for (const VaultRecord& r : {plain, shared})
        EXPECT_EQ(VaultRecord::fromJson(r.toJson()), r);
}

TEST(VaultRecord, ReaderDefaultsAndRefusals) {
    // A null flag or null optional text reads like a missing key, and the unknown key "extra" is
    // ignored.
    const VaultRecord minimal = VaultRecord::fromJson(Json::parse(
        R"({"id":"default","name":"Standard","createdAt":"2024-05-01T13:45:10.123","isShared":null,"role":null,"extra":1})"));
    EXPECT_FALSE(minimal.isDefault);
    EXPECT_FALSE(minimal.isShared);
    EXPECT_FALSE(minimal.isFirmVault);
    EXPECT_EQ(minimal.role, std::nullopt);
    EXPECT_EQ(minimal.createdAt, QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10, 123)));

    // Each text breaks one thing: a required key is missing or null, the date cannot be read, or a
    // value has the wrong JSON type. Optional fields may be null but not of another type, so
    // "isDefault":"true" is refused rather than converted.
    const char* refused[] = {
        R"({"name":"A","createdAt":"2024-05-01T13:45:10"})",
        R"({"id":"a","name":null,"createdAt":"2024-05-01T13:45:10"})",
        R"({"id":"a","name":"A"})",
        R"({"id":"a","name":"A","createdAt":"gestern"})",
        R"({"id":"a","name":"A","createdAt":1714563910123})",
        R"({"id":7,"name":"A","createdAt":"2024-05-01T13:45:10"})",
        R"({"id":"a","name":"A","createdAt":"2024-05-01T13:45:10","isDefault":"true"})",
        R"({"id":"a","name":"A","createdAt":"2024-05-01T13:45:10","ownerEmail":false})",
    };
    // Parsing happens inside the expectation, so a new text must be well-formed JSON, or an error
    // from the parser would satisfy it too.
    for (const char* text : refused)
        EXPECT_THROW(VaultRecord::fromJson(Json::parse(text)), std::exception) << text;
}

TEST(VaultRecord, CreatedAtAcceptsIsoFormsAndKeepsLocalOrUtcKind) {
    const QDateTime localMs(QDate(2024, 5, 1), QTime(13, 45, 10, 123));
    const QDateTime utcMs(QDate(2024, 5, 1), QTime(13, 45, 10, 123), Qt::UTC);
    struct Case {
        const char* text;
        QDateTime expected;
        const char* written;
    };
    const Case cases[] = {
        {"2024-05-01T13:45:10.123", localMs, "2024-05-01T13:45:10.123"},
        // Microseconds (as other writers store them) still read; time is kept to milliseconds.
        {"2024-05-01T13:45:10.123456", localMs, "2024-05-01T13:45:10.123"},
        {"2024-05-01 13:45:10.123", localMs, "2024-05-01T13:45:10.123"},
        {"2024-05-01T13:45:10", QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)), "2024-05-01T13:45:10.000"},
        {"2024-05-01T13:45:10.123Z", utcMs, "2024-05-01T13:45:10.123Z"},
        {"2024-05-01T13:45:10.123456Z", utcMs, "2024-05-01T13:45:10.123Z"},
        {"2024-05-01T15:45:10.123+02:00", utcMs, "2024-05-01T13:45:10.123Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime parsed = parseRecordDateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.isValid());
        EXPECT_EQ(parsed, c.expected);
        // QDateTime equality compares instants only, so the kind needs its own check. For the
        // +02:00 text, 15:45:10.123 less two hours is 13:45:10.123 UTC, which is written back with
        // Z.
        EXPECT_EQ(parsed.timeSpec() == Qt::LocalTime, c.expected.timeSpec() == Qt::LocalTime);
        EXPECT_EQ(formatRecordDateTime(parsed), QString::fromLatin1(c.written));
    }
    EXPECT_FALSE(parseRecordDateTime(QStringLiteral("2024-13-01T00:00:00")).isValid());

    // Same instant, different kind: not equal.
    VaultRecord a = localRecord();
    VaultRecord b = a;
    // toUTC() keeps the instant, so plain QDateTime equality would call the two records the same.
    b.createdAt = a.createdAt.toUTC();
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace lockmere
