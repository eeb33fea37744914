/*
 * Runs import files through ImportPipeline against an unlocked vault and checks the failure text,
 * the count, the succeeded signal and what the vault holds afterwards. An import chooses a format,
 * then a file, runs _runImport() to its end and reads message(), where no text means success, a
 * cancelled prompt or nothing to do. KDBX and vault files take their password from a prompt that
 * the test sets beforehand. The pipeline works on the fixture's service, so entries added by one
 * run are still there for the next run in the same test. The limits themselves are also checked
 * directly through importLimitProblem, without a pipeline or vault.
 */
#include "app/core/storage/VaultFiles.h"
#include "app/integration/import/ImportLimits.h"
#include "app/integration/import/ImportPipeline.h"
#include "tests/integration/import/ImportFixture.h"
#include "tests/integration/import/KdbxTestWriter.h"

#include <QSignalSpy>

namespace lockmere {
namespace {

using namespace test;

// Ends the texts for a CSV that is empty or has just a header. The text for a layout that does not
// fit carries its own advice and goes without it.
const QString kCsvHint = QStringLiteral(
    "\n\nTipps: Prüfe ob die CSV mit Komma (,) oder Semikolon (;) getrennt ist und ob das gewählte Quellformat zur "
    "Datei passt.");

class ImportPipelineTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        pipeline = std::make_unique<ImportPipeline>(*service);
        pipeline->setKeyDeriver([](QString password, KdfParams kdf) { return deriveKey(password, kdf); });
    }
    void TearDown() override {
        // The pipeline was built on *service, so it has to go before the base class takes the
        // service down.
        pipeline.reset();
        ImportFixture::TearDown();
    }

    // Runs one import of `path` as `format` and returns the failure text (none on success).
    std::optional<QString> import(ImportFormat format, const QString& path) {
        // The format comes first because choosing a source forgets the file chosen before; the
        // other way round the run would have no file and do nothing.
        pipeline->chooseFormat(format);
        pipeline->chooseFile(path);
        runTask(pipeline->_runImport());
        // Holds for failed and cancelled runs as well: a pipeline left busy would keep the import
        // button disabled.
        EXPECT_FALSE(pipeline->busy());
        return pipeline->message();
    }

    // Held by pointer so that a test can destroy the pipeline in the middle of an import.
    std::unique_ptr<ImportPipeline> pipeline;
};

TEST_F(ImportPipelineTest, CsvImportAppendsEntriesOnceAndReportsTheCount) {
    // Attached before the import, since a spy records just the signals sent after it was created.
    QSignalSpy succeeded(pipeline.get(), &ImportPipeline::succeeded);
    // The bytes efbbbf are a UTF-8 byte order mark. If it stayed attached to the first header, the
    // "name" column would not be recognised. B\xc3\xa4 is "Bä" in UTF-8, so the title check below
    // also covers the decoding.
    const QString path =
        writeFile(QStringLiteral("bw.csv"),
                  QByteArray::fromHex("efbbbf") + "name,login_username,login_password\r\nA,a,1\r\nB\xc3\xa4,b,2\r\n");
    EXPECT_EQ(import(ImportFormat::bitwarden, path), std::nullopt);
    EXPECT_EQ(pipeline->importedCount(), 2);
    EXPECT_EQ(vaultTitles(), (QStringList{QStringLiteral("Vorhanden"), QStringLiteral("A"), QStringLiteral("Bä")}));
    ASSERT_EQ(succeeded.size(), 1);
    EXPECT_EQ(succeeded[0][0].toString(), QStringLiteral("2 Einträge erfolgreich importiert"));
    EXPECT_EQ(succeeded[0][1].toInt(), 3000);
    // Saved to disk, once more importing the same file adds the entries a second time.
    EXPECT_EQ(decryptWithPassword(fileOnDisk(QStringLiteral("default")), kVaultPassword).entries.size(), 3);
    EXPECT_EQ(import(ImportFormat::bitwarden, path), std::nullopt);
    // One entry from the fixture and two from each run: 1 + 2 + 2 = 5. Entries with equal titles
    // are not merged.
    EXPECT_EQ(vaultTitles().size(), 5);
}

// All cases share one pipeline and one vault, so each run must replace the message of the run
// before, and a case that added something would show in the title check at the end.
TEST_F(ImportPipelineTest, CsvFailureTexts) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("CSV-Datei ist leer.") + kCsvHint},
        {"header only", QByteArray("name,login_password\r\n"),
         QStringLiteral("CSV-Datei enthält keine Daten (mindestens Kopfzeile + 1 Eintrag erforderlich).") + kCsvHint},
        {"layout does not fit", QByteArray("name,type\r\nA,card\r\n"),
         QStringLiteral("Keine gültigen Einträge in der CSV gefunden. Möglicherweise stimmt das gewählte Quellformat "
                        "nicht mit der Datei überein.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import(ImportFormat::bitwarden, writeFile(QString::fromLatin1(c.name), c.bytes)), c.message);
        EXPECT_EQ(pipeline->importedCount(), 0);
    }
    // No file exists at this path. The import already stops at the check of the file, before any
    // CSV text is looked at, so the text comes without the CSV hint.
    EXPECT_EQ(import(ImportFormat::bitwarden, folder.filePath(QStringLiteral("fehlt.csv"))),
              QStringLiteral("Datei konnte nicht geprüft werden."));
    EXPECT_EQ(vaultTitles(), QStringList{QStringLiteral("Vorhanden")});
}

TEST_F(ImportPipelineTest, FileOneByteOverTheLimitIsRefusedBeforeReading) {
    const QString path = folder.filePath(QStringLiteral("gross.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 50 MB are 50 x 1024 x 1024 = 52,428,800 bytes, and this is one more. resize() sets the
    // length without the test having to write the contents. The message rounds to one decimal and
    // therefore still says 50.0 MB.
    ASSERT_TRUE(file.resize(52'428'801));
    file.close();
    EXPECT_EQ(import(ImportFormat::bitwarden, path), QStringLiteral("Datei zu groß (50.0 MB). Maximal 50 MB erlaubt."));
}

TEST_F(ImportPipelineTest, NothingHappensWithoutSourceOrFile) {
    // First neither source nor file is chosen, then a source without a file. Both runs return
    // without a message and without staying busy.
    runTask(pipeline->_runImport());
    pipeline->chooseFormat(ImportFormat::bitwarden);
    runTask(pipeline->_runImport());
    EXPECT_FALSE(pipeline->busy());
    EXPECT_EQ(pipeline->message(), std::nullopt);
}

TEST_F(ImportPipelineTest, KdbxImportAsksForThePasswordAndAddsTheEntries) {
    int asked = 0;
    QSignalSpy succeeded(pipeline.get(), &ImportPipeline::succeeded);
    const QString path = writeFile(QStringLiteral("db.kdbx"), writeKdbx(sampleDatabase(), QStringLiteral("kp")).bytes);
    pipeline->setKdbxPasswordPrompt(answering(QStringLiteral("kp"), &asked));
    EXPECT_EQ(import(ImportFormat::kdbx, path), std::nullopt);
    EXPECT_EQ(asked, 1);
    // The sample database holds five entries; with the one from the fixture the vault then has
    // six.
    EXPECT_EQ(pipeline->importedCount(), 5);
    EXPECT_EQ(vaultTitles().size(), 6);
    ASSERT_EQ(succeeded.size(), 1);
    EXPECT_EQ(succeeded[0][0].toString(), QStringLiteral("5 Einträge aus KDBX importiert"));

    pipeline->setKdbxPasswordPrompt(answering(QStringLiteral("falsch")));
    EXPECT_EQ(import(ImportFormat::kdbx, path),
              QStringLiteral("Falsches Master-Passwort – oder die Datenbank braucht zusätzlich eine Schlüsseldatei "
                             "(wird nicht unterstützt). Bitte erneut versuchen."));

    // "Abbrechen" ends silently.
    pipeline->setKdbxPasswordPrompt(answering(std::nullopt));
    // No message here also shows that the wrong-password text of the run before was cleared.
    EXPECT_EQ(import(ImportFormat::kdbx, path), std::nullopt);
    EXPECT_EQ(vaultTitles().size(), 6);

    // A database without entries.
    const QString empty =
        writeFile(QStringLiteral("leer.kdbx"),
                  writeKdbx(KdbxFixtureGroup{QStringLiteral("Root"), {}, {}}, QStringLiteral("kp")).bytes);
    pipeline->setKdbxPasswordPrompt(answering(QStringLiteral("kp")));
    // The database opens with the right password, so having no entries is reported as a failure of
    // its own and not as a wrong password.
    EXPECT_EQ(import(ImportFormat::kdbx, empty), QStringLiteral("Keine gültigen Einträge in der KDBX-Datei gefunden."));
}

TEST_F(ImportPipelineTest, ALockedVaultStopsTheImportWithItsMessage) {
    const QString csv = writeFile(QStringLiteral("a.csv"), "name\r\nA\r\n");
    const QString kdbx = writeFile(QStringLiteral("a.kdbx"), writeKdbx(sampleDatabase(), QStringLiteral("kp")).bytes);
    const QString backup =
        writeFile(QStringLiteral("a.lockmere"),
                  personalFile(QStringLiteral("alt"), dataWithTitles({QStringLiteral("X")})).serialize().toUtf8());
    // Both prompts give the right password, which leaves the locked vault as the reason for the
    // failures below.
    pipeline->setKdbxPasswordPrompt(answering(QStringLiteral("kp")));
    pipeline->setVaultFilePasswordPrompt(answering(QStringLiteral("alt")));
    // Locked after the files are written and before the first import. The CSV and KDBX imports
    // name the lock in their message, while the vault file import answers with its general failure
    // text.
    service->lockAll();
    EXPECT_EQ(import(ImportFormat::bitwarden, csv), QStringLiteral("Import abgebrochen: Tresor ist gesperrt."));
    EXPECT_EQ(import(ImportFormat::kdbx, kdbx), QStringLiteral("Import abgebrochen: Tresor ist gesperrt."));
    EXPECT_EQ(import(ImportFormat::vaultFile, backup), QStringLiteral("Vault-Import fehlgeschlagen."));
}

TEST_F(ImportPipelineTest, VaultFileImportKeepsFieldsButNeverDuplicatesIds) {
    // The file imported is a copy of the open vault's own file, so the id of its entry is certain
    // to collide with the one already there.
    const QString path =
        writeFile(QStringLiteral("backup.lockmere"), fileOnDisk(QStringLiteral("default")).serialize().toUtf8());
    const QString originalId = service->data()->entries[0].id;
    QSignalSpy succeeded(pipeline.get(), &ImportPipeline::succeeded);
    pipeline->setVaultFilePasswordPrompt(answering(kVaultPassword));
    EXPECT_EQ(import(ImportFormat::vaultFile, path), std::nullopt);
    ASSERT_EQ(succeeded.size(), 1);
    EXPECT_EQ(succeeded[0][0].toString(), QStringLiteral("1 Einträge aus Tresor importiert"));
    EXPECT_EQ(succeeded[0][1].toInt(), 4000);
    // Refers to the service's own list and is used up to the deletion below; after that the list
    // is fetched again through service->data().
    const QList<VaultEntry>& entries = service->data()->entries;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].title, entries[0].title);
    EXPECT_EQ(entries[1].password, entries[0].password);
    EXPECT_EQ(entries[1].createdAt, entries[0].createdAt);
    // Just the id differs: title, password and creation time come over unchanged. With equal ids,
    // deleting one entry could not tell the copy from the original.
    EXPECT_NE(entries[1].id, entries[0].id);

    // Deleting the copy leaves the original.
    runTask(service->deleteEntry(entries[1].id));
    ASSERT_EQ(service->data()->entries.size(), 1);
    EXPECT_EQ(service->data()->entries[0].id, originalId);

    // Ids that do not collide stay as the file has them.
    const VaultData other = dataWithTitles({QStringLiteral("Fremd")});
    // This vault is created separately, so its entry has an id of its own that the open vault does
    // not hold, and there is no reason to replace it.
    const QString otherPath =
        writeFile(QStringLiteral("fremd.vault"), personalFile(QStringLiteral("x"), other).serialize().toUtf8());
    pipeline->setVaultFilePasswordPrompt(answering(QStringLiteral("x")));
    EXPECT_EQ(import(ImportFormat::vaultFile, otherPath), std::nullopt);
    EXPECT_EQ(service->data()->entries.last().id, other.entries[0].id);
}

TEST_F(ImportPipelineTest, VaultFileFailureTexts) {
    const QString sharedPath =
        writeFile(QStringLiteral("shared.lockmere"),
                  sharedFile({{QStringLiteral("u1"), QStringLiteral("pw")}}, dataWithTitles({QStringLiteral("S")}))
                      .serialize()
                      .toUtf8());
    const QString personalPath =
        writeFile(QStringLiteral("p.lockmere"),
                  personalFile(QStringLiteral("richtig"), dataWithTitles({QStringLiteral("P")})).serialize().toUtf8());
    const QString legacyPath =
        writeFile(QStringLiteral("l.lockmere"),
                  legacyFile(QStringLiteral("alt"), dataWithTitles({QStringLiteral("L")})).serialize().toUtf8());
    const QString emptyVault = writeFile(QStringLiteral("e.lockmere"),
                                         personalFile(QStringLiteral("e"), VaultData::create()).serialize().toUtf8());

    // A legacy file whose contents are not JSON.
    VaultFile notJson = legacyFile(QStringLiteral("alt"), VaultData::create());
    // Encrypted with the key that the file's own password and parameters give. Decryption
    // therefore succeeds, and the failure comes from parsing the text as JSON.
    const EncryptedBlob garbage =
        encryptString(QStringLiteral("kein json"), deriveKeyNow(QStringLiteral("alt"), *notJson.kdf));
    // Ciphertext, iv and tag come from the same encryption and have to be replaced together. With
    // an old iv or tag the file would fail at decryption and give decryptText instead of the JSON
    // message.
    notJson.data = garbage.ciphertext.toLatin1();
    notJson.encryption.iv = garbage.iv;
    notJson.encryption.tag = garbage.tag;
    const QString notJsonPath = writeFile(QStringLiteral("nj.lockmere"), notJson.serialize().toUtf8());

    // Shared by the current and the legacy form: a wrong password gives the same text for both.
    const QString decryptText = QStringLiteral(
        "Tresor-Datei konnte nicht entschlüsselt werden. Mögliche Ursachen:\n• Falsches Passwort für die "
        "Import-Datei\n• Datei ist beschädigt oder unvollständig");
    const struct {
        const char* name;
        QString path;
        // nullopt is a cancelled prompt, while QString() is a prompt confirmed with nothing typed.
        // Both end the import without a message.
        std::optional<QString> password;
        std::optional<QString> message;
    } cases[] = {
        {"missing file", folder.filePath(QStringLiteral("fehlt.lockmere")), QStringLiteral("x"),
         QStringLiteral("Datei konnte nicht geprüft werden.")},
        {"shared vault", sharedPath, QStringLiteral("pw"),
         QStringLiteral("Tresor-Datei enthält keine Schlüssel-Parameter (KDF).")},
        {"wrong password", personalPath, QStringLiteral("falsch"), decryptText},
        {"wrong password, legacy", legacyPath, QStringLiteral("falsch"), decryptText},
        {"cancelled", personalPath, std::nullopt, std::nullopt},
        {"empty password", personalPath, QString(), std::nullopt},
        {"no entries", emptyVault, QStringLiteral("e"),
         QStringLiteral("Der importierte Tresor enthält keine Einträge.")},
        {"not a vault file", writeFile(QStringLiteral("x.vault"), "{kaputt"), QStringLiteral("x"),
         QStringLiteral("Vault-Import fehlgeschlagen.")},
        {"empty file", writeFile(QStringLiteral("leer.vault"), QByteArray()), QStringLiteral("x"),
         QStringLiteral("Vault-Import fehlgeschlagen.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pipeline->setVaultFilePasswordPrompt(answering(c.password));
        EXPECT_EQ(import(ImportFormat::vaultFile, c.path), c.message);
    }
    // This password opens the file with the broken contents and also the legacy file imported at
    // the end of the test.
    pipeline->setVaultFilePasswordPrompt(answering(QStringLiteral("alt")));
    const std::optional<QString> jsonMessage = import(ImportFormat::vaultFile, notJsonPath);
    // An assertion that ends the test, because the lines below dereference the message.
    ASSERT_TRUE(jsonMessage.has_value());
    // The parser's own error text stands between these two parts, so the test compares the
    // beginning and the end and does not depend on its wording.
    EXPECT_TRUE(
        jsonMessage->startsWith(QStringLiteral("Die Datei enthält kein gültiges Tresor-Format (JSON-Fehler: ")));
    EXPECT_TRUE(jsonMessage->endsWith(QStringLiteral("). Bitte eine exportierte .vault-/.lockmere-Datei wählen.")));
    // Checked once for all runs above: a failed or cancelled import leaves the vault as it was.
    EXPECT_EQ(vaultTitles(), QStringList{QStringLiteral("Vorhanden")});

    // The oldest file form opens with the derived key directly.
    EXPECT_EQ(import(ImportFormat::vaultFile, legacyPath), std::nullopt);
    EXPECT_EQ(vaultTitles().last(), QStringLiteral("L"));
}

// The screen (and with it the pipeline) closing while the password dialog is open stops the
// import: nothing is added.
TEST_F(ImportPipelineTest, ClosingDuringThePasswordDialogAddsNothing) {
    const QString path = writeFile(QStringLiteral("db.kdbx"), writeKdbx(sampleDatabase(), QStringLiteral("kp")).bytes);
    // The prompt below empties `pipeline`, so the calls that start the import go through this
    // plain pointer. It must not be used once _runImport() has reached the prompt.
    ImportPipeline* raw = pipeline.get();
    // Destroys the pipeline from inside its own prompt and then still answers with the right
    // password. An import that carried on would therefore succeed and add five entries. After the
    // reset just the static answer() is used, because the lambda may be gone together with the
    // pipeline that holds it.
    pipeline->setKdbxPasswordPrompt([this]() {
        pipeline.reset();
        return answer(QStringLiteral("kp"));
    });
    raw->chooseFormat(ImportFormat::kdbx);
    raw->chooseFile(path);
    runTask(raw->_runImport());
    // Runs whatever is still queued, so that a late continuation of the import would show in the
    // check below.
    drainEvents();
    EXPECT_EQ(vaultTitles(), QStringList{QStringLiteral("Vorhanden")});
}

}  // namespace
}  // namespace lockmere

namespace lockmere {
namespace {

// Reproducers: a vault file asking for 2^32-1 passes (years of work) and a deeply nested one
// (a crash) are refused before the password is asked; entries beyond the caps are refused whole.
TEST_F(ImportPipelineTest, HostileFilesAreRefusedWithAMessageAndAddNothing) {
    int asked = 0;
    pipeline->setVaultFilePasswordPrompt(answering(QStringLiteral("x"), &asked));
    VaultFile slow = personalFile(QStringLiteral("p"), dataWithTitles({QStringLiteral("P")}));
    // Raised after personalFile() has encrypted the contents, so the test itself does not derive a
    // key with this count. The contents no longer match the parameters, which does not matter
    // because the file is refused before a key is derived.
    slow.kdf->iterations = 4294967295;
    EXPECT_EQ(
        import(ImportFormat::vaultFile, writeFile(QStringLiteral("slow.lockmere"), slow.serialize().toUtf8())),
        QStringLiteral("Schlüsselableitung fehlgeschlagen: KDF-Iterationen zu hoch: 4294967295 (Maximum: 10000)."));
    const QByteArray nested = "{\"version\":1,\"encryption\":" + QByteArray(200000, '[') + "}";
    EXPECT_EQ(import(ImportFormat::vaultFile, writeFile(QStringLiteral("deep.lockmere"), nested)),
              QStringLiteral("Vault-Import fehlgeschlagen."));
    // Covers both files above: the prompt counts its calls, and neither import got as far as
    // asking.
    EXPECT_EQ(asked, 0);

    // A Bitwarden row whose "fields" cell nests 100,000 lists crashed the import.
    const QByteArray deepFields = "name,fields,login_password\nX,\"" + QByteArray(100000, '[') + "\",pw\n";
    // Unlike the nested vault file, this one is not refused: the row is imported as entry "X" and
    // the import reports no failure.
    EXPECT_EQ(import(ImportFormat::bitwarden, writeFile(QStringLiteral("deep.csv"), deepFields)), std::nullopt);
    EXPECT_EQ(vaultTitles(), (QStringList{QStringLiteral("Vorhanden"), QStringLiteral("X")}));

    // One character beyond the limit for a field: 1,000,000 + 1. The message names the actual
    // length, 1000001.
    const QByteArray hugeNote = "name,notes\nY,\"" + QByteArray(kMaxImportFieldCharacters + 1, 'n') + "\"\n";
    EXPECT_EQ(import(ImportFormat::bitwarden, writeFile(QStringLiteral("huge.csv"), hugeNote)),
              QStringLiteral("Import zu groß: Ein Feld hat 1000001 Zeichen (höchstens 1000000). Es wurde nichts "
                             "importiert."));
    // Still "Vorhanden" and "X": the entry with the long note was not added.
    EXPECT_EQ(vaultTitles().size(), 2);
}

TEST(ImportLimits, EntriesFieldsAndTotalAreCapped) {
    const auto entry = [](const QString& notes) {
        return VaultEntry::create({.title = QStringLiteral("T"), .notes = notes});
    };
    // Exactly at the limit is allowed; the next line adds one character and is refused.
    EXPECT_EQ(importLimitProblem({entry(QString(kMaxImportFieldCharacters, 'a'))}), std::nullopt);
    EXPECT_TRUE(importLimitProblem({entry(QString(kMaxImportFieldCharacters + 1, 'a'))}).has_value());
    // 100,000 + 1 entries with empty notes, so the number of entries is what breaks a limit, not
    // the amount of text.
    QList<VaultEntry> many(kMaxImportEntries + 1, entry(QString()));
    EXPECT_EQ(
        *importLimitProblem(many),
        QStringLiteral("Import zu groß: 100001 Einträge (höchstens 100000 pro Import). Es wurde nichts importiert."));
    // Each entry is at the field limit and 40 entries are far below the entry limit, but together
    // the notes have 40 x 1,000,000 = 40 million characters, more than the 33 million allowed in
    // total.
    QList<VaultEntry> large(40, entry(QString(kMaxImportFieldCharacters, 'a')));
    EXPECT_EQ(*importLimitProblem(large), QStringLiteral("Import zu groß: Die Einträge haben zusammen mehr als 33 "
                                                         "Millionen Zeichen. Es wurde nichts importiert."));
}

}  // namespace
}  // namespace lockmere
