/*
 * Checks the plaintext export text character by character: the CSV built from a list of entries,
 * and the otpauth URI that fills its login_totp column. The tests build entries in memory through
 * two small helpers and compare the whole returned string, so a moved column, a changed line
 * ending or a missing escape makes them fail. No vault service, widget or file takes part.
 */
#include "app/integration/export/BitwardenCsv.h"
#include "app/integration/export/OtpauthUri.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// The two literals join into one line without a line break at its end. Expected texts therefore
// put "\r\n" in front of each record, and the output ends right after the last cell.
const QString kHeader = QStringLiteral(
    "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp,"
    "password_changed_at");

VaultEntry entry(VaultEntry::CreateArgs args) { return VaultEntry::create(std::move(args)); }

// Sets algorithm, digits and period to non-empty values, so all three show up in the URI; the URI
// cases further down leave some of them empty or zero.
TotpConfig totp(const QString& secret) { return TotpConfig{secret, QStringLiteral("SHA1"), 6, 30}; }

TEST(BitwardenCsvTest, WritesTheTwelveColumnsInOrderWithCrLfBetweenRecords) {
    const QList<VaultEntry> entries{
        entry({.title = QStringLiteral("Bank"),
               .username = QStringLiteral("anna"),
               .password = QStringLiteral("geheim"),
               .email = QStringLiteral("anna@example.org"),
               .website = QStringLiteral("https://bank.example"),
               .notes = QStringLiteral("PIN im Safe"),
               .category = QStringLiteral("Finanzen"),
               .favorite = true,
               .passwordChangedAt = 1700000000123}),
        entry({.title = QStringLiteral("Leer")}),
    };
    // The time is read as milliseconds since 1970 in UTC: 1700000000123 becomes 22:13:20 with .123
    // as its fraction. The first entry's email appears nowhere because its username is set. The
    // second entry has only a title, so favorite and reprompt still read 0 while the last five
    // cells stay empty.
    EXPECT_EQ(buildBitwardenCsv(entries, true),
              kHeader + QStringLiteral("\r\nFinanzen,1,login,Bank,PIN im Safe,,0,https://bank.example,anna,geheim,,"
                                       "2023-11-14T22:13:20.123Z\r\n,0,login,Leer,,,0,,,,,"));
    EXPECT_EQ(buildBitwardenCsv({}, false), kHeader);
}

TEST(BitwardenCsvTest, QuotesOnlyCellsWithCommaQuoteOrLineBreakAndDoublesQuotes) {
    // A lone "\r" is enough to make a cell quoted, but a semicolon or an apostrophe is not. Inside
    // a quoted cell each quote is doubled, so sag "hallo" ends in three quotes: two for the
    // doubled one and one that closes the cell.
    const struct {
        QString value;
        QString cell;
    } cases[] = {
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("sag \"hallo\""), QStringLiteral("\"sag \"\"hallo\"\"\"")},
        {QStringLiteral("zeile1\nzeile2"), QStringLiteral("\"zeile1\nzeile2\"")},
        {QStringLiteral("zeile1\r\nzeile2"), QStringLiteral("\"zeile1\r\nzeile2\"")},
        {QStringLiteral("nur\r"), QStringLiteral("\"nur\r\"")},
        {QStringLiteral("semi;colon 'x'"), QStringLiteral("semi;colon 'x'")},
    };
    for (const auto& c : cases) {
        // The value goes into the password, the tenth column, so two empty cells follow it in the
        // expected record.
        const QString csv = buildBitwardenCsv({entry({.title = QStringLiteral("T"), .password = c.value})}, false);
        EXPECT_EQ(csv, kHeader + QStringLiteral("\r\n,0,login,T,,,0,,,") + c.cell + QStringLiteral(",,"))
            << c.value.toStdString();
    }
}

TEST(BitwardenCsvTest, FieldsUsernameFallbackAndHiddenValues) {
    const VaultEntry withFields = entry({
        .title = QStringLiteral("Mail"),
        .email = QStringLiteral("a@b.de"),
        .customFields = {CustomField::create(QStringLiteral("PIN"), QStringLiteral("1234"), true),
                         CustomField::create(QStringLiteral("Kundennr"), QStringLiteral("K-9"), false)},
    });
    const VaultEntry oneField = entry({
        .title = QStringLiteral("X"),
        .username = QString(),
        .customFields = {CustomField::create(QStringLiteral("Frage"), QStringLiteral("Hund"), false)},
    });
    // A hidden field keeps its name but its value is replaced by "***", so 1234 never reaches the
    // CSV. Two fields are joined by "\n", which forces quotes around the cell; the single field
    // has no line break and stays bare. The email stands in for the missing username.
    EXPECT_EQ(buildBitwardenCsv({withFields, oneField}, false),
              kHeader + QStringLiteral("\r\n,0,login,Mail,,\"PIN: ***\nKundennr: K-9\",0,,a@b.de,,,") +
                  QStringLiteral("\r\n,0,login,X,,Frage: Hund,0,,,,,"));
}

TEST(BitwardenCsvTest, OtpSeedsOnlyWhenIncluded) {
    const QList<VaultEntry> entries{
        entry({.title = QStringLiteral("Mein Konto"), .otp = totp(QStringLiteral("JBFHX9CSUMMI2IFV"))}),
        entry({.title = QStringLiteral("Ohne")}),
    };
    EXPECT_EQ(countTotpEntries(entries), 1);
    EXPECT_EQ(countTotpEntries({entries[1]}), 0);
    EXPECT_EQ(buildBitwardenCsv(entries, false),
              kHeader + QStringLiteral("\r\n,0,login,Mein Konto,,,0,,,,,\r\n,0,login,Ohne,,,0,,,,,"));
    EXPECT_EQ(buildBitwardenCsv(entries, true),
              kHeader + QStringLiteral("\r\n,0,login,Mein Konto,,,0,,,,otpauth://totp/"
                                       "Mein%20Konto?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30,"
                                       "\r\n,0,login,Ohne,,,0,,,,,"));
}

// Label and query are encoded differently: a space becomes %20 in the label but "+" in the query,
// which is why a real "+" in the secret has to become %2B. An empty title gives the label
// "Lockmere", and an empty algorithm or a zero for digits or period drops that parameter.
TEST(OtpauthUriTest, LabelAndParameters) {
    const struct {
        QString title;
        TotpConfig otp;
        QString uri;
    } cases[] = {
        {QString(), totp(QStringLiteral("ABC")),
         QStringLiteral("otpauth://totp/Lockmere?secret=ABC&algorithm=SHA1&digits=6&period=30")},
        {QStringLiteral("Ä&B/c!"), TotpConfig{QStringLiteral("a b+c"), QString(), 0, 0},
         QStringLiteral("otpauth://totp/%C3%84%26B%2Fc!?secret=a+b%2Bc")},
        {QStringLiteral("X"), TotpConfig{QStringLiteral("S"), QStringLiteral("SHA 256"), 8, 0},
         QStringLiteral("otpauth://totp/X?secret=S&algorithm=SHA+256&digits=8")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildOtpauthUri(entry({.title = c.title, .otp = c.otp})), c.uri) << c.title.toStdString();
    // An entry without OTP settings gives an empty string; QString compares null and empty as
    // equal, so either one passes.
    EXPECT_EQ(buildOtpauthUri(entry({.title = QStringLiteral("X")})), QString());
}

}  // namespace
}  // namespace lockmere
