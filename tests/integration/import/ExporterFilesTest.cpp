// Files as the source programs write them, byte for byte (line ends, quoting, byte order
// mark), read the way the import reads a picked file: decoded, then parsed by the layout.

#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/ImportFileText.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

QList<VaultEntry> importBytes(const QByteArray& bytes, CsvDialect dialect) {
    return parseCsvEntries(_decodeImportText(bytes), dialect);
}

QStringList fieldsOf(const VaultEntry& entry) {
    QStringList fields;
    for (const CustomField& field : entry.customFields)
        fields.append(field.label + u'=' + field.value + u'/' + enumName(field.type));
    return fields;
}

// KeePassXC quotes every cell, doubles quotes, leaves backslashes alone and ends every record
// with a bare line feed, on every system.
TEST(ExporterFilesTest, KeePassXcExportWithBareLineFeeds) {
    const QByteArray file =
        "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\","
        "\"Created\"\n"
        "\"Root/Internet/Mail\",\"Web.de\",\"anna\",\"p\"\"w,1\",\"https://web.de\",\"Zeile 1\nZeile 2\","
        "\"otpauth://totp/Web.de:anna?secret=JBSWY3DPEHPK3PXP&period=30&digits=6&issuer=Web.de\",\"0\","
        "\"2024-01-15T10:00:00Z\",\"2023-05-01T08:30:00Z\"\n"
        "\"Root\",\"Laufwerk\",\"bob\",\"C:\\Temp\\\",\"\",\"\",\"\",\"48\",\"2024-01-15T10:00:00Z\","
        "\"2024-01-15T10:00:00Z\"\n";
    const QList<VaultEntry> e = importBytes(file, CsvDialect::keepass);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].title, QStringLiteral("Web.de"));
    EXPECT_EQ(e[0].password, QStringLiteral("p\"w,1"));
    EXPECT_EQ(e[0].notes, QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_EQ(e[0].category, QStringLiteral("Mail"));
    EXPECT_EQ(e[0].otp, (TotpConfig{QStringLiteral("JBSWY3DPEHPK3PXP"), QStringLiteral("SHA1"), 6, 30}));
    // Only KeePass 2's own header switches to backslash escapes: here "\" before the closing
    // quote is the last character of the password.
    EXPECT_EQ(e[1].title, QStringLiteral("Laufwerk"));
    EXPECT_EQ(e[1].password, QStringLiteral("C:\\Temp\\"));
    EXPECT_EQ(e[1].category, std::nullopt);
}

// KeePass 2's "KeePass CSV (1.x)" export: every cell quoted, "\" before a quote or a
// backslash, CR LF after every record (also inside notes, as Windows keeps them).
TEST(ExporterFilesTest, KeePass2CsvExportWithBackslashEscapes) {
    const QByteArray file =
        "\"Account\",\"Login Name\",\"Password\",\"Web Site\",\"Comments\"\r\n"
        "\"Bank\",\"anna\",\"p,a\\\"s;s'w\",\"https://bank.example\",\"Zeile 1\r\nZeile 2\"\r\n"
        "\"Laufwerk\",\"bob\",\"C:\\\\Temp\\\\\",\"\",\"sag \\\"hallo\\\"\"\r\n";
    const QList<VaultEntry> e = importBytes(file, CsvDialect::keepass);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].title, QStringLiteral("Bank"));
    EXPECT_EQ(e[0].username, QStringLiteral("anna"));
    EXPECT_EQ(e[0].password, QStringLiteral("p,a\"s;s'w"));
    EXPECT_EQ(e[0].website, QStringLiteral("https://bank.example"));
    EXPECT_EQ(e[0].notes, QStringLiteral("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(e[1].password, QStringLiteral("C:\\Temp\\"));
    EXPECT_EQ(e[1].notes, QStringLiteral("sag \"hallo\""));

    // The same header under another layout keeps doubled quotes as the only escape.
    const QList<VaultEntry> other =
        importBytes("\"name\",\"login_password\"\r\n\"Laufwerk\",\"C:\\\\Temp\"\r\n", CsvDialect::bitwarden);
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other[0].password, QStringLiteral("C:\\\\Temp"));
}

// Chrome's export on Linux and macOS: bare line feeds, quotes only around cells that need them.
TEST(ExporterFilesTest, ChromeExportWithBareLineFeeds) {
    const QByteArray file =
        "name,url,username,password,note\n"
        "example.com,https://example.com/login,anna,\"pa,ss\",\n"
        "accounts.google.com,https://accounts.google.com/,anna@gmail.com,\"sag \"\"x\"\"\","
        "\"Zeile 1\nZeile 2\"\n";
    const QList<VaultEntry> e = importBytes(file, CsvDialect::googlePasswords);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].title, QStringLiteral("example.com"));
    EXPECT_EQ(e[0].website, QStringLiteral("https://example.com/login"));
    EXPECT_EQ(e[0].password, QStringLiteral("pa,ss"));
    EXPECT_EQ(e[0].notes, std::nullopt);
    EXPECT_EQ(e[1].password, QStringLiteral("sag \"x\""));
    EXPECT_EQ(e[1].notes, QStringLiteral("Zeile 1\nZeile 2"));
}

// Bitwarden's export saved with a byte order mark: CR LF between records, line feeds inside
// notes and fields, all URIs of a login comma-joined, the one-time secret as the user typed it.
TEST(ExporterFilesTest, BitwardenExportWithMarkCrLfAndSeveralUris) {
    const QByteArray file =
        "\xEF\xBB\xBF"
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
        "login_password,login_totp\r\n"
        "Arbeit,1,login,Firmenkonto,\"Notiz\nzweite Zeile\",\"Kundennr: 42\nPIN: 1234\",0,"
        "\"https://a.example/login,https://b.example,androidapp://com.example.app,localhost:8080\",anna,pw,"
        "jbsw y3dp ehpk 3pxp\r\n"
        ",,note,Nur Notiz,Text,,0,,,,\r\n"
        ",,login,Eine URI,,,0,https://c.example/?ids=1,bob,pw2,\r\n";
    const QList<VaultEntry> e = importBytes(file, CsvDialect::bitwarden);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].title, QStringLiteral("Firmenkonto"));
    EXPECT_EQ(e[0].category, QStringLiteral("Arbeit"));  // the mark is not part of "folder"
    EXPECT_TRUE(e[0].favorite);
    EXPECT_EQ(e[0].notes, QStringLiteral("Notiz\nzweite Zeile"));
    EXPECT_EQ(e[0].website, QStringLiteral("https://a.example/login"));
    EXPECT_EQ(fieldsOf(e[0]), (QStringList{
                                  QStringLiteral("Kundennr=42/text"),
                                  QStringLiteral("PIN=1234/text"),
                                  QStringLiteral("URL 2=https://b.example/url"),
                                  QStringLiteral("URL 3=androidapp://com.example.app/url"),
                                  QStringLiteral("URL 4=localhost:8080/url"),
                              }));
    EXPECT_EQ(e[0].otp, (TotpConfig{QStringLiteral("JBSWY3DPEHPK3PXP"), QStringLiteral("SHA1"), 6, 30}));
    EXPECT_EQ(e[1].website, QStringLiteral("https://c.example/?ids=1"));
    EXPECT_TRUE(e[1].customFields.isEmpty());
}

// Proton Pass joins the URLs of a login with ", "; a comma inside one URL does not split it.
TEST(ExporterFilesTest, ProtonPassExportWithSeveralUrls) {
    const QByteArray file =
        "type,name,url,email,username,password,note,totp,createTime,modifyTime,vault\r\n"
        "login,Proton,\"https://a.example/, https://b.example/?ids=1,2\",,pu,pp,,"
        "otpauth://totp/Proton?secret=JBSWY3DPEHPK3PXP&algorithm=SHA1&digits=6&period=30,"
        "1700000000,1700000000,Persönlich\r\n";
    const QList<VaultEntry> e = importBytes(file, CsvDialect::protonPass);
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].website, QStringLiteral("https://a.example/"));
    EXPECT_EQ(fieldsOf(e[0]), QStringList{QStringLiteral("URL 2=https://b.example/?ids=1,2/url")});
    EXPECT_EQ(e[0].otp->secret, QStringLiteral("JBSWY3DPEHPK3PXP"));
}

// LastPass: bare line feeds, sub-folders separated by a backslash in "grouping".
TEST(ExporterFilesTest, LastPassExportWithSubFolders) {
    const QByteArray file =
        "url,username,password,totp,extra,name,grouping,fav\n"
        "https://git.example,anna,pw,,,Code,Arbeit\\Code,0\n"
        "https://mail.example,anna,pw2,,,Mail,Privat/Mail\\Web,1\n"
        "http://sn,,,,\"NoteType:Server\nHostname:x\",Server,Arbeit,0\n"
        "https://x.example,u,p,,,Ordnerlos,,0\n";
    const QList<VaultEntry> e = importBytes(file, CsvDialect::lastPass);
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].category, QStringLiteral("Code"));
    EXPECT_EQ(e[1].category, QStringLiteral("Web"));
    EXPECT_TRUE(e[1].favorite);
    EXPECT_EQ(e[2].category, std::nullopt);
}

}  // namespace
}  // namespace lockmere
