/*
 * Checks the CSV import from the outside in. The first groups pin the building blocks: splitting
 * text into rows, turning file bytes into text, and the file size limit. The later ones run
 * parseCsvEntries on header-plus-row texts for several dialects, then test the row map,
 * one-time-password and custom-field helpers directly. Most groups are tables of input and
 * expected result walked by a loop. Expected messages and titles are compared exactly, so a change
 * to the German wording in the importer must be made here as well.
 */
#include "app/core/errors/Exceptions.h"
#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/CsvReader.h"
#include "app/integration/import/CustomFieldsText.h"
#include "app/integration/import/ImportFileText.h"
#include "app/integration/import/OtpValueParser.h"
#include "tests/support/Failures.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Runs the parser for its refusal and hands back the text of the CsvImportException, so a test can
// compare the exact message. The parsed entries are dropped.
QString csvFailure(const QString& text, CsvDialect dialect = CsvDialect::bitwarden) {
    return test::messageOf<CsvImportException>([&] { parseCsvEntries(text, dialect); });
}

TEST(CsvReaderTest, QuotingAndRecordEnds) {
    // Two rules explain the odd rows. A line end closes the current record, and a further one
    // straight after it gives a row with one empty cell, but a line end at the very end of the
    // text opens no new row. A closing quote ends the quoting, not the cell: in "ab"cd the rest is
    // appended, giving abcd. Without a closing quote, commas and line ends up to the end of the
    // text stay in the cell.
    const struct {
        const char* name;
        const char* text;
        QList<QStringList> rows;
    } cases[] = {
        {"plain", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"final CR LF starts no row", "a,b\r\n", {{"a", "b"}}},
        {"comma in quotes", "\"x, y\",z\r\n", {{"x, y", "z"}}},
        {"doubled quote", "\"sag \"\"hallo\"\"\",2", {{"sag \"hallo\"", "2"}}},
        {"CR LF inside quotes", "\"eins\r\nzwei\",3\r\n4,5", {{"eins\r\nzwei", "3"}, {"4", "5"}}},
        {"bare LF ends records", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"lone CR ends records", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"mixed line ends", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"LF and lone CR inside quotes", "\"x\ny\rz\",1\n2", {{"x\ny\rz", "1"}, {"2"}}},
        {"blank line in the middle", "a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
        {"blank LF line in the middle", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"LF then CR is two line ends", "a\n\rb", {{"a"}, {""}, {"b"}}},
        {"empty cells", ",,\r\n", {{"", "", ""}}},
        {"quote inside unquoted cell", "ab\"c,d", {{"ab\"c", "d"}}},
        {"text after closing quote", "\"ab\"cd,e", {{"abcd", "e"}}},
        {"unclosed quote", "\"abc,def\r\nx", {{"abc,def\r\nx"}}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure message, since the line number alone is the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readCsvRows(QString::fromUtf8(c.text)), c.rows);
    }
}

TEST(CsvReaderTest, BackslashEscapesOnlyWhereAsked) {
    // Each text has two expected readings. For "a\"b",c the backslash mode yields a"b and c. In
    // doubled-quote mode the backslash is plain text and the quote after it closes the quoting, so
    // b and the next quote are appended as ordinary characters: a\b" and c.
    const struct {
        const char* name;
        const char* text;
        QList<QStringList> backslash;
        QList<QStringList> doubled;
    } cases[] = {
        {"escaped quote", R"("a\"b",c)", {{"a\"b", "c"}}, {{"a\\b\"", "c"}}},
        {"escaped backslash before the closing quote", R"("C:\\",x)", {{"C:\\", "x"}}, {{"C:\\\\", "x"}}},
        {"other backslash stays", R"("a\b",c)", {{"a\\b", "c"}}, {{"a\\b", "c"}}},
        {"doubled quote still one", R"("a""b")", {{"a\"b"}}, {{"a\"b"}}},
        {"backslash outside quotes is plain", R"(a\"b,c)", {{"a\\\"b", "c"}}, {{"a\\\"b", "c"}}},
        {"escaped quote at the end of an unclosed cell", R"("a\")", {{"a\""}}, {{"a\\"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readCsvRows(QString::fromUtf8(c.text), CsvEscapes::backslash), c.backslash);
        // Leaving out the second argument selects doubled quotes as the one escape, so this also
        // pins the default that other callers get.
        EXPECT_EQ(readCsvRows(QString::fromUtf8(c.text)), c.doubled);
    }
}

TEST(ImportTextDecodingTest, MarksAndFallbacks) {
    // Not valid UTF-8: E4 announces a three-byte sequence, but F6 is no continuation byte. That
    // makes these bytes fit to show the fallback to the code page.
    const QByteArray umlauts = QByteArray::fromHex("e4f6fcdf");  // äöüß in Latin-1
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-8 with mark", QByteArray::fromHex("efbbbf") + "name,\xc3\xa4", QStringLiteral("name,ä")},
        {"UTF-8 without mark", QByteArray("\xc3\xa4\xe2\x82\xac"), QStringLiteral("ä€")},
        {"UTF-16 LE", QByteArray::fromHex("fffe610000d8"), QString(QChar(u'a')) + QChar(0xD800)},
        {"UTF-16 BE", QByteArray::fromHex("feff00e420ac"), QStringLiteral("ä€")},
        // An odd byte count after the mark is not UTF-16: the whole file as a code page, the
        // mark included.
        {"UTF-16 LE odd",
         QByteArray::fromHex("fffe6100"
                             "62"),
         QStringLiteral("ÿþa") + QChar(0) + u'b'},
        {"bad UTF-8 after the mark", QByteArray::fromHex("efbbbfe4"), QStringLiteral("ï»¿ä")},
        {"Windows-1252 umlauts", umlauts, QStringLiteral("äöüß")},
        {"Windows-1252 euro and quotes", QByteArray::fromHex("80209320948a"), QStringLiteral("€ “ ”Š")},
        {"undefined code page bytes keep their value", QByteArray::fromHex("818d8f909d"),
         QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D)},
        {"empty", QByteArray(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes travel as a QByteArray with its own length, because the UTF-16 cases contain
        // zero bytes that would end a C string early.
        EXPECT_EQ(_decodeImportText(c.bytes), c.text);
    }
}

TEST(ImportTextDecodingTest, FileSizeLimitExactlyAtAndOneOver) {
    QTemporaryDir dir;
    // Makes a file of the wanted size, named after that size so that two sizes never share a path.
    // The QFile is closed when the lambda returns, before the size is checked. The checks inside
    // are EXPECT because gtest's ASSERT macros need a function returning void, and this one
    // returns the path.
    const auto fileOf = [&](qint64 size) {
        const QString path = dir.filePath(QString::number(size));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing any content, which keeps files of over 100 MB cheap to
        // create.
        EXPECT_TRUE(file.resize(size));
        return path;
    };
    // 50 * 1024 * 1024 = 52,428,800 bytes is still accepted; no message means the file may be
    // read.
    EXPECT_EQ(_checkImportFileSize(fileOf(52'428'800)), std::nullopt);
    // One byte too many is refused although the message, rounded to one decimal, still shows 50.0
    // MB.
    EXPECT_EQ(_checkImportFileSize(fileOf(52'428'801)),
              QStringLiteral("Datei zu groß (50.0 MB). Maximal 50 MB erlaubt."));
    EXPECT_EQ(_checkImportFileSize(fileOf(120LL * 1024 * 1024 + 1024 * 1024 / 2)),
              QStringLiteral("Datei zu groß (120.5 MB). Maximal 50 MB erlaubt."));
    // A file that does not exist yields a message of its own instead of passing as small enough.
    EXPECT_EQ(_checkImportFileSize(dir.filePath(QStringLiteral("fehlt"))),
              QStringLiteral("Datei konnte nicht geprüft werden."));
}

TEST(CsvEntriesTest, RefusalsOfEmptyLargeAndHeaderOnlyTexts) {
    const QString noData =
        QStringLiteral("CSV-Datei enthält keine Daten (mindestens Kopfzeile + 1 Eintrag erforderlich).");
    EXPECT_EQ(csvFailure(QString()), QStringLiteral("CSV-Datei ist leer."));
    // Text made up of white space counts as empty, not as a header without data.
    EXPECT_EQ(csvFailure(QStringLiteral(" \r\n\t ")), QStringLiteral("CSV-Datei ist leer."));
    // The line end after the header starts no second row, so this is a header without entries. The
    // next check repeats it with a bare line feed.
    EXPECT_EQ(csvFailure(QStringLiteral("name,login_password\r\n")), noData);
    EXPECT_EQ(csvFailure(QStringLiteral("name,login_password\n")), noData);
    EXPECT_EQ(parseCsvEntries(QStringLiteral("name,login_password\na,b\n"), CsvDialect::bitwarden).size(), 1);

    // 5,242,880 characters pass the size check; one more does not.
    QString atLimit = QStringLiteral("name\r\nx\r\n");
    // The text so far has 9 characters, so 5,242,871 times "y" fill it up to the limit. They form
    // one long name in a third line, which is why two entries come out.
    atLimit += QString(kMaxCsvCharacters - atLimit.size(), u'y');
    // Stops here if the text misses the limit, because the two checks below would then no longer
    // test the boundary.
    ASSERT_EQ(atLimit.size(), kMaxCsvCharacters);
    EXPECT_EQ(parseCsvEntries(atLimit, CsvDialect::bitwarden).size(), 2);
    EXPECT_EQ(csvFailure(atLimit + u'y'), QStringLiteral("CSV-Datei zu gross (max. 5 MB)."));
}

// One golden row per layout, with the header as the source program writes it.
TEST(CsvEntriesTest, EachLayoutMapsItsGoldenRow) {
    // Built in UTC to match the "Z" in the cell, so the expected 1,705,312,800,000 ms do not
    // depend on the time zone of the machine.
    const qint64 changed = QDateTime(QDate(2024, 1, 15), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    {
        SCOPED_TRACE("Bitwarden");
        const auto e = parseCsvEntries(
            QStringLiteral("folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
                           "login_totp,password_changed_at\r\n"
                           "Bank,1,login,Sparkasse,\"Notiz, mit Komma\",\"PIN: 1234\",0,https://s.de,anna,pw1,"
                           "otpauth://totp/x?secret=abc&digits=8,2024-01-15T10:00:00Z\r\n"),
            CsvDialect::bitwarden);
        // The size is asserted before any index is used, since reading past the end of a QList is
        // not allowed. A failure here leaves the whole test, so the layouts below are then not
        // checked.
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].title, QStringLiteral("Sparkasse"));
        EXPECT_EQ(e[0].username, QStringLiteral("anna"));
        EXPECT_EQ(e[0].password, QStringLiteral("pw1"));
        EXPECT_EQ(e[0].website, QStringLiteral("https://s.de"));
        EXPECT_EQ(e[0].notes, QStringLiteral("Notiz, mit Komma"));
        EXPECT_EQ(e[0].category, QStringLiteral("Bank"));
        EXPECT_TRUE(e[0].favorite);
        // The URI names only secret and digits; SHA1 and 30 seconds are the defaults. The extra
        // parentheses are needed because the preprocessor would split the macro arguments at the
        // commas inside the braces.
        EXPECT_EQ(e[0].otp, (TotpConfig{QStringLiteral("abc"), QStringLiteral("SHA1"), 8, 30}));
        EXPECT_EQ(e[0].customFields,
                  (QList<CustomField>{{QStringLiteral("PIN"), QStringLiteral("1234"), false, FieldType::text}}));
        EXPECT_EQ(e[0].passwordChangedAt, changed);
    }
    {
        SCOPED_TRACE("KeePassXC");
        const auto e = parseCsvEntries(
            QStringLiteral("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\r\n"
                           "\"Root/Internet/Mail\",\"Web.de\",\"anna\",\"p\"\"w\",\"https://web.de\",\"n\",\"jbsw\"\r\n"
                           "\"Root\",\"Oben\",\"\",\"\",\"\",\"\",\"\"\r\n"),
            CsvDialect::keepass);
        ASSERT_EQ(e.size(), 2);
        EXPECT_EQ(e[0].title, QStringLiteral("Web.de"));
        EXPECT_EQ(e[0].password, QStringLiteral("p\"w"));
        // The category is the last part of the group path: Root/Internet/Mail gives Mail.
        EXPECT_EQ(e[0].category, QStringLiteral("Mail"));
        // A bare secret is put in upper case, unlike the secret inside the otpauth URI above,
        // which stays "abc".
        EXPECT_EQ(e[0].otp->secret, QStringLiteral("JBSW"));
        EXPECT_EQ(e[1].category, std::nullopt);  // "Root" gives none
        // An empty cell becomes a missing value, not an empty string.
        EXPECT_EQ(e[1].username, std::nullopt);
    }
    {
        SCOPED_TRACE("KeePass 2 (Account, Login Name, Web Site, Comments)");
        // The same dialect accepts a second set of column names, and the cells need no quotes.
        const auto e = parseCsvEntries(QStringLiteral("Account,Login Name,Password,Web Site,Comments\r\n"
                                                      "Konto,bob,geheim,https://k.de,Hinweis\r\n"),
                                       CsvDialect::keepass);
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].title, QStringLiteral("Konto"));
        EXPECT_EQ(e[0].username, QStringLiteral("bob"));
        EXPECT_EQ(e[0].website, QStringLiteral("https://k.de"));
        EXPECT_EQ(e[0].notes, QStringLiteral("Hinweis"));
    }
    {
        SCOPED_TRACE("1Password");
        const auto e =
            parseCsvEntries(QStringLiteral("Title,Url,Username,Password,OTPAuth,Favorite,Tags,Notes,Type,Email\r\n"
                                           "GitHub,https://github.com,octo,pw,JBSW,true,,Notiz,Login,o@x.de\r\n"),
                            CsvDialect::onePassword);
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].title, QStringLiteral("GitHub"));
        EXPECT_EQ(e[0].username, QStringLiteral("octo"));
        EXPECT_EQ(e[0].email, QStringLiteral("o@x.de"));
        EXPECT_EQ(e[0].website, QStringLiteral("https://github.com"));
        // Comes from the Type cell, as Tags is empty in this row.
        EXPECT_EQ(e[0].category, QStringLiteral("Login"));
        EXPECT_TRUE(e[0].favorite);
        EXPECT_EQ(e[0].otp->secret, QStringLiteral("JBSW"));
        EXPECT_EQ(e[0].notes, QStringLiteral("Notiz"));
    }
    {
        SCOPED_TRACE("Google, blanks after the commas in the header");
        // The blanks after the header commas must be trimmed, or "url" and the columns after it
        // would not be found.
        const auto e = parseCsvEntries(QStringLiteral("name, url, username, password, note\r\n"
                                                      ",https://www.example.com/login,u,p,\r\n"
                                                      ",example.com,u2,p2,\r\n"
                                                      "Eigener Name,https://a.de,u3,p3,Notiz\r\n"),
                                       CsvDialect::googlePasswords);
        ASSERT_EQ(e.size(), 3);
        EXPECT_EQ(e[0].title, QStringLiteral("example.com"));
        // "example.com" has no scheme and so yields no host; the fixed title steps in.
        EXPECT_EQ(e[1].title, QStringLiteral("Importiert"));
        EXPECT_EQ(e[2].title, QStringLiteral("Eigener Name"));
        EXPECT_EQ(e[2].notes, QStringLiteral("Notiz"));
    }
    {
        SCOPED_TRACE("LastPass");
        const auto e = parseCsvEntries(QStringLiteral("url,username,password,totp,extra,name,grouping,fav\r\n"
                                                      "https://l.de,u,p,,Extra,Login,Privat/Web,1\r\n"
                                                      "http://sn,,,,Geheime Notiz,Notiz,,0\r\n"
                                                      "http://sn/,,,,,Mit Slash,,0\r\n"),
                                       CsvDialect::lastPass);
        ASSERT_EQ(e.size(), 2);
        EXPECT_EQ(e[0].title, QStringLiteral("Login"));
        EXPECT_EQ(e[0].notes, QStringLiteral("Extra"));
        EXPECT_EQ(e[0].category, QStringLiteral("Web"));
        EXPECT_TRUE(e[0].favorite);
        EXPECT_EQ(e[1].title, QStringLiteral("Mit Slash"));
    }
    {
        SCOPED_TRACE("Proton Pass");
        const auto e = parseCsvEntries(QStringLiteral("type,name,url,email,username,password,note,totp,createTime\r\n"
                                                      "login,Proton,https://p.me,,pu,pp,Notiz,JBSW,1\r\n"
                                                      "note,Nur Notiz,,,,,x,,1\r\n"
                                                      ",Ohne Typ,,,,,,,1\r\n"),
                                       CsvDialect::protonPass);
        // The row of type "note" is dropped, while an empty type is accepted in this layout.
        ASSERT_EQ(e.size(), 2);
        EXPECT_EQ(e[0].title, QStringLiteral("Proton"));
        EXPECT_EQ(e[0].notes, QStringLiteral("Notiz"));
        EXPECT_EQ(e[1].title, QStringLiteral("Ohne Typ"));
    }
}

TEST(CsvEntriesTest, BitwardenRowFilterAndBlankLines) {
    // Of the six lines below the header three survive. A has type login and C has type 1, which
    // counts as the same. B is a note, D has a name but an empty type, and the last line is a
    // login without a name; these are dropped.
    const auto e = parseCsvEntries(QStringLiteral("folder,name,type,login_password\r\n"
                                                  "P,A,login,1\r\n"
                                                  "\r\n"  // blank: no name, no type → "Importiert"
                                                  "P,B,note,2\r\n"
                                                  "P,C,1,3\r\n"
                                                  "P,D,,4\r\n"
                                                  "P,,login,5\r\n"),
                                   CsvDialect::bitwarden);
    // Collecting the titles lets one comparison check which rows remain, how many, and in what
    // order.
    QStringList titles;
    for (const VaultEntry& entry : e)
        titles.append(entry.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("A"), QStringLiteral("Importiert"), QStringLiteral("C")}));
    // Without a type column every named row is a login.
    EXPECT_EQ(parseCsvEntries(QStringLiteral("name\r\nX\r\n"), CsvDialect::bitwarden).size(), 1);
}

TEST(CsvEntriesTest, RowMapRules) {
    const QStringList header{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    // "a" stands twice in the header, so its later cell wins: 3 replaces 1. The fourth cell has no
    // header and is ignored.
    EXPECT_EQ(_rowToMap(header, {QStringLiteral(" 1 "), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}),
              (CsvRowMap{{QStringLiteral("a"), QStringLiteral("3")}, {QStringLiteral("b"), QStringLiteral("2")}}));
    // A short row adds no keys for its missing cells: "b" is absent, and the missing second "a"
    // does not wipe out the trimmed 1.
    EXPECT_EQ(_rowToMap(header, {QStringLiteral(" 1 ")}), (CsvRowMap{{QStringLiteral("a"), QStringLiteral("1")}}));
}

TEST(CsvEntriesTest, OtpCellTable) {
    // Bare secrets are put in upper case and lose blanks and hyphens if the rest is Base32; "="
    // padding stays. In a URI the secret is percent-decoded and cleaned the same way but keeps its
    // case: S%20T gives ST, while a%20b%201 keeps its blanks because 1 is not a Base32 character.
    // Unreadable digits fall back to 6. The "otpauth" prefix is case-sensitive, so "Otpauth" is
    // read as a bare secret. A URI that cannot be parsed gives no value.
    const struct {
        const char* text;
        std::optional<TotpConfig> expected;
    } cases[] = {
        {"jbsw y3dp", TotpConfig{"JBSWY3DP", "SHA1", 6, 30}},
        {"JBSW-Y3DP-EHPK-3PXP", TotpConfig{"JBSWY3DPEHPK3PXP", "SHA1", 6, 30}},
        {"jbsw\ty3dp==", TotpConfig{"JBSWY3DP==", "SHA1", 6, 30}},
        {"no secret 1", TotpConfig{"NO SECRET 1", "SHA1", 6, 30}},  // not Base32: left as it is
        {"  abc  ", TotpConfig{"ABC", "SHA1", 6, 30}},
        {"otpauth://totp/Label?secret=abcdef&digits=8", TotpConfig{"abcdef", "SHA1", 8, 30}},
        {"otpauth://totp/L?secret=S&algorithm=sha512&period=60&digits=x", TotpConfig{"S", "SHA512", 6, 60}},
        {"otpauth://hotp/L?counter=3", TotpConfig{"", "SHA1", 6, 30}},
        {"otpauth://totp/L?secret=S%20T", TotpConfig{"ST", "SHA1", 6, 30}},
        {"otpauth://totp/L?secret=jbsw-y3dp", TotpConfig{"jbswy3dp", "SHA1", 6, 30}},
        {"otpauth://totp/L?secret=a%20b%201", TotpConfig{"a b 1", "SHA1", 6, 30}},
        {"Otpauth://totp/L?secret=s", TotpConfig{"OTPAUTH://TOTP/L?SECRET=S", "SHA1", 6, 30}},
        {"otpauth://[zz/?secret=x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseOtpValue(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(CsvEntriesTest, CustomFieldsCell) {
    EXPECT_EQ(parseCustomFieldsText(QStringLiteral("Kundennr: 42")),
              (QList<CustomField>{{QStringLiteral("Kundennr"), QStringLiteral("42"), false, FieldType::text}}));
    // A JSON list is recognised too. The number 1234 becomes text, and type 1 sets the flag that
    // plain lines leave false.
    EXPECT_EQ(parseCustomFieldsText(QStringLiteral("[{\"name\":\"PIN\",\"value\":1234,\"type\":1}]")),
              (QList<CustomField>{{QStringLiteral("PIN"), QStringLiteral("1234"), true, FieldType::text}}));
    // The word "hidden" sets the same flag as the number 1. A missing name or value becomes an
    // empty string, and the field is kept, unlike a text line without a label.
    EXPECT_EQ(parseCustomFieldsText(QStringLiteral("[{\"name\":\"A\",\"type\":\"hidden\"},{\"value\":\"v\"}]")),
              (QList<CustomField>{{QStringLiteral("A"), QString(), true, FieldType::text},
                                  {QString(), QStringLiteral("v"), false, FieldType::text}}));
    // Not a list of objects: read as lines; lines without a label are skipped.
    EXPECT_EQ(parseCustomFieldsText(QStringLiteral("[1,2]")), QList<CustomField>{});
    // The split is at the first colon and both sides are trimmed, so " b : x:y " gives b and x:y.
    // The blank line, the one starting with a colon and the one without a colon yield nothing.
    EXPECT_EQ(parseCustomFieldsText(QStringLiteral("a: 1\n\n:kein Label\nohne Doppelpunkt\n b : x:y ")),
              (QList<CustomField>{{QStringLiteral("a"), QStringLiteral("1"), false, FieldType::text},
                                  {QStringLiteral("b"), QStringLiteral("x:y"), false, FieldType::text}}));
}

}  // namespace
}  // namespace lockmere
