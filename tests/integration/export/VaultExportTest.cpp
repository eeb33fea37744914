/*
 * Drives the export feature from the first question to the written file: the encrypted backup, the
 * plaintext CSV, the backup of all vaults and the sheet that starts an export, followed by the
 * check of vault file names. The fixture unlocks a vault and hands the exports dialogs that answer
 * from its fields and log what they were asked. A test sets the answers, runs an export to its
 * end, then looks at the logs, the snackbar and the output folder. Answers are read when a dialog
 * is called, so they can change between exports, but the logs grow until a test clears them.
 */
#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/integration/export/BitwardenCsv.h"
#include "app/integration/export/ExportFormatSheet.h"
#include "app/integration/export/MultiVaultExport.h"
#include "app/integration/export/VaultExport.h"
#include "app/integration/import/ImportPipeline.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/OptionSheetRow.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "tests/core/vault/VaultFixtures.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QWidget>

namespace lockmere {
namespace {

using namespace test;

const QString kPassword = QStringLiteral("vault-passwort");

// A file that cannot be opened reads as empty, so a missing export shows up as a failed content
// comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The comma in the first title and the quote in its password make both cells need CSV quoting.
// Only this entry has an OTP secret, so the seed question must count 1, and deleting the entry
// leaves a vault without seeds.
VaultData sampleData() {
    VaultData data = VaultData::create();
    data.entries.append(VaultEntry::create({.title = QStringLiteral("Bank, Privat"),
                                            .username = QStringLiteral("anna"),
                                            .password = QStringLiteral("pa\"ss"),
                                            .otp = TotpConfig{QStringLiteral("JBFHX9CSUMMI2IFV")}}));
    data.entries.append(VaultEntry::create({.title = QStringLiteral("Mail"), .password = QStringLiteral("x")}));
    return data;
}

// One unlocked vault with two entries (one with OTP settings), a screen whose window shows the
// snackbars, and dialogs that answer as the test says and record what was asked.
class VaultExportTest : public VaultServiceTest {
protected:
    // The order matters: the base fixture comes first, the vault files are installed before the
    // service initializes, and unlocking comes last. If the vault is not open afterwards, the
    // fatal assertion keeps the test body from running.
    void SetUp() override {
        VaultServiceTest::SetUp();
        installVaults({{makeRecord(QStringLiteral("default"), true), personalFile(kPassword, sampleData())}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword(kPassword));
        ASSERT_TRUE(service->isUnlockedWithData());
        screen.resize(400, 600);
        screen.show();
        out = QDir(folder.path()).filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }

    ExportDialogs dialogs() {
        ExportDialogs d;
        // Title and suggested file name are logged as one "title|name" string, so a single
        // comparison covers both and the list size tells how often the picker was opened.
        d.pickSavePath = [this](QWidget*, QString title, QString suggested) {
            pickerCalls.append(title + QLatin1Char('|') + suggested);
            return answerPath(chosenPath);
        };
        d.confirmPlaintextExport = [this](QWidget*) {
            asked.append(QStringLiteral("warning"));
            return answerBool(confirmWarning);
        };
        d.includeTotpSeeds = [this](QWidget*, int count) {
            asked.append(QStringLiteral("seeds:") + QString::number(count));
            return answerSeeds(includeSeeds);
        };
        return d;
    }

    // These coroutines take their answer by value, so it is copied into the coroutine frame and a
    // later change of the fixture's field does not alter a task that has already been created.
    static QCoro::Task<std::optional<QString>> answerPath(std::optional<QString> path) { co_return path; }
    static QCoro::Task<bool> answerBool(bool value) { co_return value; }
    static QCoro::Task<std::optional<bool>> answerSeeds(std::optional<bool> value) { co_return value; }

    QString snackbar() const { return SnackbarHost::of(&screen)->currentText(); }
    QString outPath(const QString& name) const { return QDir(out).filePath(name); }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also fail
    // the comparisons.
    QStringList outFiles() const { return QDir(out).entryList(QDir::Files | QDir::Hidden); }

    QWidget screen;
    QString out;
    // No value stands for a cancelled save dialog, which is also the state a test starts with.
    std::optional<QString> chosenPath;
    bool confirmWarning = true;
    std::optional<bool> includeSeeds = false;  // none: "Abbrechen"
    QStringList pickerCalls;
    QStringList asked;
};

TEST_F(VaultExportTest, EncryptedBackupRoundTripsThroughTheVaultFileImport) {
    // A name without ".vault" is written exactly as chosen.
    chosenPath = outPath(QStringLiteral("sicherung"));
    runTask(_exportEncryptedBackup(&screen, service.get(), dialogs()));
    EXPECT_EQ(pickerCalls, QStringList{QStringLiteral("Tresor exportieren|lockmere_backup.vault")});
    EXPECT_EQ(snackbar(), QStringLiteral("Tresor exportiert nach: ") + *chosenPath);
    EXPECT_EQ(outFiles(), QStringList{QStringLiteral("sicherung")});
    // The backup is the service's current vault file text unchanged, still encrypted under the
    // vault's own password.
    EXPECT_EQ(QString::fromUtf8(readAll(*chosenPath)), *service->currentVaultFileJson());

    // The import's vault-file path reads it back into the vault (as copies with new ids).
    ImportPipeline pipeline(*service);
    pipeline.setKeyDeriver([](QString password, KdfParams kdf) { return deriveKey(password, kdf); });
    // The import asks for the password of the file, and the backup was made from the vault that
    // this password opened in the set-up.
    pipeline.setVaultFilePasswordPrompt([]() -> QCoro::Task<std::optional<QString>> { co_return kPassword; });
    pipeline.chooseFormat(ImportFormat::vaultFile);
    pipeline.chooseFile(*chosenPath);
    runTask(pipeline._runImport());
    // No message means that the import reported no error; the count alone would not show that.
    EXPECT_EQ(pipeline.message(), std::nullopt);
    EXPECT_EQ(pipeline.importedCount(), 2);
    const QStringList titles = titlesOf(*service->data());
    // The copies are appended behind the two originals instead of replacing them, so index 2 below
    // is the imported "Bank, Privat" and proves that its password survived the round trip.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Bank, Privat"), QStringLiteral("Mail"),
                                   QStringLiteral("Bank, Privat"), QStringLiteral("Mail")}));
    EXPECT_EQ(service->data()->entries[2].password, QStringLiteral("pa\"ss"));
}

TEST_F(VaultExportTest, EncryptedBackupReplacesAnEarlierFileAndNeedsAnOpenVault) {
    chosenPath = outPath(QStringLiteral("backup.vault"));
    QFile old(*chosenPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is far longer than the new backup, so writing without truncating first would
    // leave a tail of "x" and break the comparison below.
    old.write(QByteArray(100000, 'x'));
    old.close();
    runTask(_exportEncryptedBackup(&screen, service.get(), dialogs()));
    EXPECT_EQ(QString::fromUtf8(readAll(*chosenPath)), *service->currentVaultFileJson());
    // The replaced file must be the only one in the folder, with no temporary or backup copy
    // beside it.
    EXPECT_EQ(outFiles(), QStringList{QStringLiteral("backup.vault")});

    // A service that has not opened a vault has nothing to export.
    const std::unique_ptr<VaultService> fresh = newService();
    // The first export has already logged a picker call, which would make the emptiness check
    // below fail.
    pickerCalls.clear();
    runTask(_exportEncryptedBackup(&screen, fresh.get(), dialogs()));
    EXPECT_EQ(snackbar(), QStringLiteral("Kein Tresor zum Exportieren vorhanden"));
    EXPECT_TRUE(pickerCalls.isEmpty());
}

TEST_F(VaultExportTest, CancelledPickerWritesNothing) {
    chosenPath = std::nullopt;
    // Starts without a visible snackbar, so the last check shows that a cancelled export stays
    // silent instead of reporting success or failure.
    SnackbarHost::of(&screen)->hideCurrent();
    runTask(_exportEncryptedBackup(&screen, service.get(), dialogs()));
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    // The open vault is installed again with its own file from disk, and a second one joins it for
    // the export of all vaults.
    installVaults({{makeRecord(QStringLiteral("default"), true), fileOnDisk(QStringLiteral("default"))},
                   {makeRecord(QStringLiteral("m1x2"), false), personalFile(QStringLiteral("b"), sampleData())}});
    runTask(_exportAllVaults(&screen, service.get(), dialogs()));
    // One call per export: each of the three got as far as the save dialog, the CSV export after
    // its two questions were answered, and stopped there.
    EXPECT_EQ(pickerCalls.size(), 3);
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_FALSE(SnackbarHost::of(&screen)->isShowing());
}

TEST_F(VaultExportTest, WriteFailuresAreReportedWithTheirTexts) {
    // A folder that does not exist cannot take the file.
    chosenPath = outPath(QStringLiteral("fehlt/datei"));
    runTask(_exportEncryptedBackup(&screen, service.get(), dialogs()));
    EXPECT_EQ(snackbar(), QStringLiteral("Export fehlgeschlagen."));
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    EXPECT_EQ(snackbar(), QStringLiteral("CSV-Export fehlgeschlagen."));
    runTask(_exportAllVaults(&screen, service.get(), dialogs()));
    EXPECT_EQ(snackbar(), QStringLiteral("Batch-Export fehlgeschlagen."));
    // The failed exports must not have created the missing parent folder on their way.
    EXPECT_FALSE(QFileInfo::exists(outPath(QStringLiteral("fehlt"))));

    // A failing dialog ends the same way.
    ExportDialogs broken = dialogs();
    broken.pickSavePath = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore kept in the task and raised when the export awaits it, not when
        // the dialog function is called.
        throw std::runtime_error("kein Dialog");
        co_return std::nullopt;
    };
    SnackbarHost::of(&screen)->hideCurrent();
    runTask(_exportEncryptedBackup(&screen, service.get(), broken));
    EXPECT_EQ(snackbar(), QStringLiteral("Export fehlgeschlagen."));
}

TEST_F(VaultExportTest, CsvExportAsksTwiceAndAppendsTheExtension) {
    chosenPath = outPath(QStringLiteral("export"));
    includeSeeds = false;
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    // The plaintext warning comes before the seed question, and the count is 1 because only one of
    // the two entries has OTP settings.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("warning"), QStringLiteral("seeds:1")}));
    EXPECT_EQ(pickerCalls, QStringList{QStringLiteral("CSV exportieren|lockmere_export.csv")});
    // The chosen name "export" has no extension, so ".csv" is added, and the snackbar must show
    // this final path rather than the chosen one.
    const QString written = outPath(QStringLiteral("export.csv"));
    EXPECT_EQ(outFiles(), QStringList{QStringLiteral("export.csv")});
    const QByteArray csv = readAll(written);
    // These three bytes are the UTF-8 byte order mark; the CSV has to start directly with its
    // header.
    EXPECT_FALSE(csv.startsWith(QByteArray::fromHex("efbbbf")));
    EXPECT_EQ(QString::fromUtf8(csv), buildBitwardenCsv(service->data()->entries, false));
    EXPECT_TRUE(csv.contains("\"Bank, Privat\""));
    EXPECT_TRUE(csv.contains("\"pa\"\"ss\""));
    EXPECT_FALSE(csv.contains("otpauth://"));
    EXPECT_EQ(snackbar(),
              QStringLiteral("CSV exportiert: ") + written + QStringLiteral("\nDatei nach Import sicher löschen!"));
    // The message stays for eight seconds, as it also carries the reminder to delete the plaintext
    // file.
    EXPECT_EQ(SnackbarHost::of(&screen)->currentDurationMs(), 8000);

    // Seeds included on request; a path ending in ".CSV" is used as chosen.
    includeSeeds = true;
    chosenPath = outPath(QStringLiteral("MIT.CSV"));
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    // The comma in the title is percent-encoded in the label, so it cannot split the login_totp
    // cell.
    EXPECT_TRUE(readAll(*chosenPath).contains("otpauth://totp/Bank%2C%20Privat?secret=JBFHX9CSUMMI2IFV"));
    EXPECT_FALSE(QFileInfo::exists(*chosenPath + QStringLiteral(".csv")));

    // "Abbrechen" in the seed question ends the export: no save dialog, no file.
    includeSeeds = std::nullopt;
    // Two exports have logged picker calls by now; only an empty log can show that the third never
    // opened the save dialog.
    pickerCalls.clear();
    chosenPath = outPath(QStringLiteral("abgebrochen.csv"));
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    EXPECT_TRUE(pickerCalls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(*chosenPath));
}

// The program's seed question: its two answers, "Abbrechen", and closing it otherwise (without
// seeds).
TEST_F(VaultExportTest, TheSeedQuestionCanBeCancelled) {
    struct Case {
        const char* button;  // nullptr: closed with the escape key
        std::optional<bool> answer;
    };
    // The answers have three meanings: no value cancels the whole export, false goes on without
    // seeds and true includes them. Escape counts as false, so only the "Abbrechen" button ends
    // the export here.
    const Case cases[] = {{"Abbrechen", std::nullopt},
                          {"Ohne 2FA-Seeds exportieren", false},
                          {"2FA-Seeds mitexportieren", true},
                          {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "escape");
        // The task is started but not yet awaited. Running it to its end at this point would
        // block, since the click that answers the dialog comes further down.
        QCoro::Task<std::optional<bool>> asking = ExportDialogs::standard().includeTotpSeeds(&screen, 2);
        AppDialog* dialog = nullptr;
        // The lambda stores the dialog it finds, and the wait ends only when that dialog is
        // visible and can be clicked.
        ASSERT_TRUE(waitUntil([&] { return (dialog = screen.findChild<AppDialog*>()) && dialog->isVisible(); }));
        if (c.button) {
            QPushButton* button = nullptr;
            // Buttons are found by their shown text. If a label changes, the pointer stays null
            // and the assertion below stops the test before the click.
            for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
                if (candidate->text() == QString::fromUtf8(c.button))
                    button = candidate;
            ASSERT_NE(button, nullptr);
            button->click();
        } else {
            dialog->reject();
        }
        EXPECT_EQ(runTask(std::move(asking)), c.answer);
        // Without this the next round could find the previous dialog and press a button that no
        // longer answers anything.
        drainEvents();  // the dialog goes
    }
}

TEST_F(VaultExportTest, CsvExportStopsWhenTheWarningIsDeclinedAndSkipsTheSeedQuestionWithoutOtp) {
    chosenPath = outPath(QStringLiteral("a.csv"));
    confirmWarning = false;
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    // Declining the warning ends the export at once: neither the seed question nor the save dialog
    // follows.
    EXPECT_EQ(asked, QStringList{QStringLiteral("warning")});
    EXPECT_TRUE(pickerCalls.isEmpty());
    EXPECT_TRUE(outFiles().isEmpty());

    // Without OTP entries: no seed question, empty "login_totp".
    runTask(service->deleteEntry(service->data()->entries[0].id));
    confirmWarning = true;
    asked.clear();
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    EXPECT_EQ(asked, QStringList{QStringLiteral("warning")});
    // Taking the section from index 1 on drops the header and keeps the rest. The deletion above
    // removed "Bank, Privat", so exactly one record is left, with the password "x" followed by two
    // empty cells.
    EXPECT_EQ(QString::fromUtf8(readAll(*chosenPath)).section(QStringLiteral("\r\n"), 1),
              QStringLiteral(",0,login,Mail,,,0,,,x,,"));

    // No entries: nothing is asked.
    runTask(service->deleteEntry(service->data()->entries[0].id));
    // "Mail" had moved up to index 0, so the deletion above has emptied the vault.
    asked.clear();
    runTask(_exportCsv(&screen, service.get(), dialogs()));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(snackbar(), QStringLiteral("Kein Tresor oder keine Einträge zum Exportieren."));
}

TEST_F(VaultExportTest, AllVaultsBackupHoldsTheRegistryAndEveryVaultFile) {
    // This vault has a different password, "b", which the service is never given: the backup
    // copies vault files without unlocking them.
    const VaultFile second = personalFile(QStringLiteral("b"), sampleData());
    installVaults({{makeRecord(QStringLiteral("default"), true), fileOnDisk(QStringLiteral("default"))},
                   {makeRecord(QStringLiteral("m1x2"), false, QStringLiteral("user-7")), second}});
    // Initialized again after the vaults on disk were replaced, before the service's records are
    // used for the expected count below.
    runTask(service->initialize());
    chosenPath = outPath(QStringLiteral("alle"));
    runTask(_exportAllVaults(&screen, service.get(), dialogs()));
    ASSERT_EQ(pickerCalls.size(), 1);
    EXPECT_EQ(pickerCalls[0], QStringLiteral("Alle Tresore exportieren|lockmere_all_vaults_") +
                                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                  QStringLiteral(".json"));
    // The chosen name "alle" gets ".json" added, just as the CSV export adds its own extension.
    const QString written = outPath(QStringLiteral("alle.json"));
    EXPECT_EQ(snackbar(),
              QString::number(service->vaultRecords().size()) + QStringLiteral(" Tresore exportiert nach: ") + written);

    const QByteArray text = readAll(written);
    // The document is written compactly. Line breaks inside JSON strings are escaped, so a raw one
    // could only come from indented output.
    EXPECT_FALSE(text.contains('\n'));
    const Json document = json::parse(std::string_view(text.constData(), text.size()));
    std::vector<std::string> keys;
    // Collects the keys in document order. The expected order is not alphabetical, so it holds
    // only while the JSON type keeps insertion order on both writing and parsing.
    for (const auto& item : document.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "exportedAt", "vaults"}));
    EXPECT_EQ(document["format"], "lockmere-multi-export");
    EXPECT_EQ(document["version"], 1);
    EXPECT_TRUE(QString::fromStdString(document["exportedAt"].get<std::string>()).endsWith(QLatin1Char('Z')));
    const Json& vaults = document["vaults"];
    ASSERT_EQ(vaults.size(), 2u);
    EXPECT_EQ(vaults[0]["id"], "default");
    EXPECT_EQ(vaults[0]["name"], "Tresor default");
    // A vault without a user is written with a null userId, while the second one carries "user-7".
    EXPECT_TRUE(vaults[0]["userId"].is_null());
    EXPECT_EQ(vaults[1]["id"], "m1x2");
    EXPECT_EQ(vaults[1]["userId"], "user-7");
    // "data" is a string with the serialized vault file inside, not a nested object, so it can be
    // compared as text with the file on disk.
    EXPECT_EQ(QString::fromStdString(vaults[0]["data"].get<std::string>()),
              fileOnDisk(QStringLiteral("default")).serialize());
    EXPECT_EQ(QString::fromStdString(vaults[1]["data"].get<std::string>()), second.serialize());
    // The envelopes stay encrypted.
    EXPECT_FALSE(text.contains("Bank"));
}

TEST_F(VaultExportTest, AMissingVaultFileFailsTheWholeBackupBeforeAnyDialog) {
    installVaults({{makeRecord(QStringLiteral("default"), true), fileOnDisk(QStringLiteral("default"))},
                   {makeRecord(QStringLiteral("m1x2"), false), personalFile(QStringLiteral("b"), sampleData())}});
    // The file is removed after the installation, so the registry still lists the vault and the
    // export runs into the gap.
    QFile::remove(vaultFilePath(QStringLiteral("m1x2")));
    // A try block is used because the message matters as well as the type; it must name the vault
    // whose file is missing.
    try {
        runTask(buildMultiVaultExport());
        ADD_FAILURE() << "no exception";
    } catch (const VaultServiceException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tresor-Datei fuer \"Tresor m1x2\" nicht gefunden. Export abgebrochen."));
    }
    chosenPath = outPath(QStringLiteral("alle.json"));
    runTask(_exportAllVaults(&screen, service.get(), dialogs()));
    EXPECT_TRUE(pickerCalls.isEmpty());
    // The user sees the general failure text, not the exception's message. One missing file stops
    // the whole backup, so no partial document is written for the other vault.
    EXPECT_EQ(snackbar(), QStringLiteral("Batch-Export fehlgeschlagen."));
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(VaultExportTest, FormatSheetRunsTheChosenExport) {
    chosenPath = outPath(QStringLiteral("aus-sheet.vault"));
    bool done = false;
    // The lambda captures nothing: what the coroutine needs comes in as parameters and lives in
    // its frame. The flag is passed by pointer and is set only after the export has ended, so
    // waiting for it also waits for the file.
    auto run = [](QWidget* context, VaultService* vault, ExportDialogs d, bool* finished) -> QCoro::Task<void> {
        QCoro::Task<void> exporting = ExportFormatSheet::run(context, vault, std::move(d));
        co_await std::move(exporting);
        *finished = true;
    };
    QCoro::Task<void> running = run(&screen, service.get(), dialogs(), &done);
    ExportFormatSheet* sheet = nullptr;
    // The sheet is searched for under the top-level window, and its rows can be used only once it
    // has been found.
    ASSERT_TRUE(waitUntil([&] { return (sheet = screen.window()->findChild<ExportFormatSheet*>()) != nullptr; }));
    EXPECT_EQ(sheet->encryptedRow()->title(), QStringLiteral("Verschlüsselt (.vault)"));
    EXPECT_EQ(sheet->csvRow()->title(), QStringLiteral("Klartext-CSV (Bitwarden-Format)"));
    sheet->encryptedRow()->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(QString::fromUtf8(readAll(*chosenPath)), *service->currentVaultFileJson());
}

TEST(VaultFileNameTest, AcceptsOnlyPlainLockmereNames) {
    // The extension is matched without regard to case and may stand alone. ".." is refused even
    // without a path separator, as in "a..lockmere", and so are colons, both slashes and control
    // characters such as tab and 0x7f. The limit is 255 characters in total: ".lockmere" has 9, so
    // 246 letters in front of it pass and 247 do not.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("default.lockmere"), true},
        {QStringLiteral("Default.LockMere"), true},
        {QStringLiteral(".lockmere"), true},
        {QStringLiteral("a..lockmere"), false},
        {QStringLiteral("c:x.lockmere"), false},
        {QStringLiteral("a/b.lockmere"), false},
        {QStringLiteral("a\\b.lockmere"), false},
        {QStringLiteral("a\tb.lockmere"), false},
        {QStringLiteral("a\x7f.lockmere"), false},
        {QStringLiteral("lockmere"), false},
        {QStringLiteral("default.vault"), false},
        {QString(), false},
        {QString(246, QLatin1Char('a')) + QStringLiteral(".lockmere"), true},
        {QString(247, QLatin1Char('a')) + QStringLiteral(".lockmere"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidVaultFileName(c.name), c.valid) << c.name.toStdString();
    try {
        // A name that would climb out of the folder is refused with an exception that quotes it,
        // so no path is returned.
        _resolveVaultFilePath(QStringLiteral("../x.lockmere"));
        ADD_FAILURE() << "no exception";
    } catch (const LocalStorageException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ungueltiger Vault-Dateiname: \"../x.lockmere\""));
    }
}

}  // namespace
}  // namespace lockmere
