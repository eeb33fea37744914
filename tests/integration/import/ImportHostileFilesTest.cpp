// Import files built to take memory and time: each is refused while it is read, with a message,
// and nothing reaches the vault or its file. (Their time and memory are measured in bench/.)

#include "app/core/model/VaultText.h"
#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/ImportBudget.h"
#include "app/integration/import/ImportFileText.h"
#include "app/integration/import/ImportLimitExceeded.h"
#include "app/integration/import/ImportPipeline.h"
#include "app/integration/import/KdbxImport.h"
#include "tests/integration/import/ImportFixture.h"
#include "tests/integration/import/KdbxTestWriter.h"
#include "tests/support/Failures.h"

namespace lockmere {
namespace {

using namespace test;

const QString kHostilePassword = QStringLiteral("kp");

const QString kHostileCsvHint = QStringLiteral(
    "\n\nTipps: Prüfe ob die CSV mit Komma (,) oder Semikolon (;) getrennt ist und ob das gewählte Quellformat zur "
    "Datei passt.");

class ImportHostileFiles : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        pipeline = std::make_unique<ImportPipeline>(*service);
        pipeline->setKdbxPasswordPrompt(answering(kHostilePassword));
    }
    void TearDown() override {
        pipeline.reset();
        ImportFixture::TearDown();
    }

    std::optional<QString> import(ImportFormat format, const QString& path) {
        pipeline->chooseFormat(format);
        pipeline->chooseFile(path);
        runTask(pipeline->_runImport());
        EXPECT_FALSE(pipeline->busy());
        return pipeline->message();
    }

    QByteArray vaultFileBytes() { return vaultFileUtf8(fileOnDisk(QStringLiteral("default"))); }

    std::unique_ptr<ImportPipeline> pipeline;
};

// The reproducers: a small KDBX that inflates to 200 MB of one value; one with 5 million string
// fields; one entry with 3.4 million custom fields (which once wrote a vault file the reader
// refused); 600,000 CSV rows in 4.8 MB; a 50 MB CSV.
TEST_F(ImportHostileFiles, AreRefusedWhileReadAndStoreNothing) {
    const auto kdbx = [&](const char* name, const XmlWriter& xml) {
        const QByteArray bytes = writeKdbxXml(xml, kHostilePassword).bytes;
        EXPECT_LT(bytes.size(), 1'000'000) << name;  // small files all of them
        return writeFile(QString::fromLatin1(name), bytes);
    };
    QByteArray rows = "name,login_password\n";
    for (int i = 0; rows.size() < 4'800'000; ++i)
        rows += QByteArray::number(i % 1000) + ",p\n";
    const QString manyRows = writeFile(QStringLiteral("rows.csv"), rows);
    ASSERT_GT(rows.count('\n'), 600'000);
    const QString fiftyMegabytes =
        writeFile(QStringLiteral("50mb.csv"), "name,login_password\n" + QByteArray("T,p\n").repeated(12'500'000));

    const struct {
        const char* name;
        ImportFormat format;
        QString path;
        QString message;
    } cases[] = {
        {"KDBX inflating to 200 MB", ImportFormat::kdbx, kdbx("inflating.kdbx", hugeValueXml(200'000'000)),
         QStringLiteral("Import zu groß: Ein Element der Datei ist größer als 16 MB. Es wurde nichts importiert.")},
        {"KDBX with 5 million strings", ImportFormat::kdbx, kdbx("strings.kdbx", manyFieldsXml(5'000, 1'000)),
         QStringLiteral(
             "Import zu groß: Der Tresor hätte danach mehr als 500000 eigene Felder. Es wurde nichts importiert.")},
        {"KDBX entry with 3.4 million fields", ImportFormat::kdbx, kdbx("fields.kdbx", manyFieldsXml(1, 3'400'000)),
         QStringLiteral("Import zu groß: Ein Eintrag hat mehr als 1000 eigene Felder (höchstens 1000). Es wurde nichts "
                        "importiert.")},
        {"CSV of 600,000 rows", ImportFormat::bitwarden, manyRows,
         QStringLiteral("Import zu groß: mehr als 100000 Einträge (höchstens 100000 pro Import). Es wurde nichts "
                        "importiert.")},
        {"CSV of 50 MB", ImportFormat::bitwarden, fiftyMegabytes,
         QStringLiteral("CSV-Datei zu gross (max. 5 MB).") + kHostileCsvHint},
    };
    const QByteArray before = vaultFileBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import(c.format, c.path), c.message);
        EXPECT_EQ(pipeline->importedCount(), 0);
        EXPECT_EQ(vaultTitles(), QStringList{QStringLiteral("Vorhanden")});
        EXPECT_EQ(vaultFileBytes(), before);
    }
}

// The same limits hold with lower values, which shows each one on a small file: the reader of
// the KDBX XML stops at the first field, entry or text beyond them.
TEST(KdbxImportLimits, AreCheckedWhileTheXmlIsRead) {
    const auto failure = [](const XmlWriter& xml, const ImportLimits& limits, const VaultBeforeImport& vault = {}) {
        const QByteArray bytes = writeKdbxXml(xml, kHostilePassword).bytes;
        return messageOf<KdbxImportException>(_readKdbx(bytes, kHostilePassword, limits, vault));
    };
    const auto tooLarge = [](const char* reason) { return importTooLargeText(QString::fromUtf8(reason)); };
    ImportLimits fields;
    fields.customFieldsPerEntry = 3;
    EXPECT_EQ(failure(manyFieldsXml(1, 3), fields), noFailureText());
    EXPECT_EQ(failure(manyFieldsXml(1, 4), fields), tooLarge("Ein Eintrag hat 4 eigene Felder (höchstens 3)."));
    // Far beyond it the XML reader stops on its own (eight fields are the import's own).
    EXPECT_EQ(failure(manyFieldsXml(1, 50), fields),
              tooLarge("Ein Eintrag hat mehr als 3 eigene Felder (höchstens 3)."));

    ImportLimits vaultFields;
    vaultFields.vaultCustomFields = 10;
    EXPECT_EQ(failure(manyFieldsXml(2, 5), vaultFields), noFailureText());
    // Fields the vault already holds count too.
    EXPECT_EQ(failure(manyFieldsXml(2, 5), vaultFields, {.customFields = 1}),
              tooLarge("Der Tresor hätte danach mehr als 10 eigene Felder."));
    EXPECT_EQ(failure(manyFieldsXml(3, 50), vaultFields, {.customFields = 1}),
              tooLarge("Der Tresor hätte danach mehr als 10 eigene Felder."));

    ImportLimits entries;
    entries.entries = 2;
    EXPECT_EQ(failure(manyFieldsXml(2, 0), entries), noFailureText());
    EXPECT_EQ(failure(manyFieldsXml(3, 0), entries), tooLarge("mehr als 2 Einträge (höchstens 2 pro Import)."));

    ImportLimits text;
    text.fieldCharacters = 100;
    EXPECT_EQ(failure(hugeValueXml(100), text), noFailureText());
    EXPECT_EQ(failure(hugeValueXml(101), text), tooLarge("Ein Feld hat mehr als 100 Zeichen (höchstens 100)."));
}

// The import limits counted one entry at a time, also against what the vault holds already.
TEST(ImportBudget, CountsFieldsAndTheVaultAfterTheImport) {
    const auto withFields = [](int count, int valueLength = 1) {
        VaultEntry entry = VaultEntry::create({.title = QStringLiteral("T")});
        for (int i = 0; i < count; ++i)
            entry.customFields.append(
                CustomField{QStringLiteral("F"), QString(valueLength, u'v'), false, FieldType::text});
        return entry;
    };
    ImportLimits limits;
    limits.customFieldsPerEntry = 4;
    limits.vaultCustomFields = 10;
    limits.vaultBytes = 1024 * 1024;
    const struct {
        const char* name;
        QList<VaultEntry> entries;
        VaultBeforeImport vault;
        std::optional<QString> problem;
    } cases[] = {
        {"fields at the limits", {withFields(4), withFields(4)}, {.customFields = 2}, std::nullopt},
        {"one entry with too many fields",
         {withFields(5)},
         {},
         importTooLargeText("Ein Eintrag hat 5 eigene Felder (höchstens 4).")},
        {"the vault's fields and the new ones",
         {withFields(4), withFields(4)},
         {.customFields = 3},
         importTooLargeText("Der Tresor hätte danach mehr als 10 eigene Felder.")},
        {"contents just below the size", {withFields(1, 500'000)}, {.bytes = 500'000}, std::nullopt},
        {"contents above the size with the vault's own",
         {withFields(1, 500'000)},
         {.bytes = 600'000},
         importTooLargeText("Der Tresor wäre danach größer als 1 MB (höchstens 1 MB).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importLimitProblem(c.entries, limits, c.vault), c.problem);
    }
}

// The CSV text is read in pieces and given up as soon as it cannot fit: a long file is never
// read whole, a file at the limit is read exactly.
TEST_F(ImportHostileFiles, CsvTextIsReadOnlyUpToItsLimit) {
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype limit;
        std::optional<qsizetype> characters;  // none: refused
    } cases[] = {
        {"plain at the limit", QByteArray(1000, 'a'), 1000, 1000},
        {"plain over it", QByteArray(1001, 'a'), 1000, std::nullopt},
        {"two-byte characters at the limit", QByteArray("\xc3\xa4").repeated(1000), 1000, 1000},
        {"with a UTF-8 mark", "\xef\xbb\xbf" + QByteArray(1000, 'a'), 1000, 1000},
        {"UTF-16 at the limit", "\xff\xfe" + QByteArray("a\0", 2).repeated(1000), 1000, 1000},
        {"UTF-16 over it", "\xff\xfe" + QByteArray("a\0", 2).repeated(1001), 1000, std::nullopt},
        {"a megabyte over a kilobyte limit", QByteArray(1 << 20, 'a'), 1000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> text = _readImportText(writeFile(QStringLiteral("t.csv"), c.bytes), c.limit);
        EXPECT_EQ(text ? std::optional<qsizetype>(text->size()) : std::nullopt, c.characters);
    }
}

// Entries are counted as the rows are mapped: the first entry beyond the limit stops the parse.
TEST(CsvImportLimits, TheEntryLimitStopsTheParse) {
    ImportLimits limits;
    limits.entries = 3;
    const QString header = QStringLiteral("name,login_password\n");
    ImportBudget fits(limits);
    EXPECT_EQ(parseCsvEntries(header + QStringLiteral("a,1\nb,2\nc,3\n"), CsvDialect::bitwarden, &fits).size(), 3);
    ImportBudget over(limits);
    EXPECT_EQ(messageOf<ImportLimitExceeded>([&] {
                  parseCsvEntries(header + QStringLiteral("a,1\nb,2\nc,3\nd,4\n"), CsvDialect::bitwarden, &over);
              }),
              importTooLargeText(QStringLiteral("mehr als 3 Einträge (höchstens 3 pro Import).")));
}

// An import that would make the vault larger than its limit is refused before anything is
// stored.
TEST_F(ImportHostileFiles, AnImportThatMakesTheVaultTooLargeStoresNothing) {
    ImportLimits limits;
    limits.vaultBytes = 1024 * 1024;
    pipeline->setLimits(limits);
    const auto rows = [](int count) {
        return "name,notes\n" + ("Eintrag," + QByteArray(1000, 'n') + "\n").repeated(count);
    };
    const QByteArray before = vaultFileBytes();
    EXPECT_EQ(import(ImportFormat::bitwarden, writeFile(QStringLiteral("gross.csv"), rows(1200))),
              importTooLargeText(QStringLiteral("Der Tresor wäre danach größer als 1 MB (höchstens 1 MB).")));
    EXPECT_EQ(vaultTitles(), QStringList{QStringLiteral("Vorhanden")});
    EXPECT_EQ(vaultFileBytes(), before);
    EXPECT_EQ(import(ImportFormat::bitwarden, writeFile(QStringLiteral("halb.csv"), rows(600))), std::nullopt);
    EXPECT_EQ(vaultTitles().size(), 601);
}

// A vault file from elsewhere asking for more than ten times the default key derivation (the old
// limit, 16 MiB x 2048 passes: 88 s per attempt) is refused before the password is asked.
TEST_F(ImportHostileFiles, AVaultFileAskingForTooMuchKeyDerivationIsRefused) {
    int asked = 0;
    pipeline->setVaultFilePasswordPrompt(answering(QStringLiteral("p"), &asked));
    VaultFile slow = personalFile(QStringLiteral("p"), dataWithTitles({QStringLiteral("P")}));
    slow.kdf->memory = 16384;
    slow.kdf->iterations = 2048;
    EXPECT_EQ(import(ImportFormat::vaultFile, writeFile(QStringLiteral("slow.lockmere"), slow.serialize().toUtf8())),
              QStringLiteral("Schlüsselableitung fehlgeschlagen: KDF-Aufwand zu hoch: 16384 KiB Speicher mal 2048 "
                             "Iterationen (Maximum: 1966080 KiB)."));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(vaultTitles(), QStringList{QStringLiteral("Vorhanden")});
}

}  // namespace
}  // namespace lockmere
