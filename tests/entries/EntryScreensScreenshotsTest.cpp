// Screenshots of the entry screens for looking at them, not a check: disabled by default, run
//   QT_QPA_PLATFORM=offscreen build/t/tests/test_entries --gtest_also_run_disabled_tests
//       --gtest_filter='EntryScreensScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/entries/categories/CategoryEditorDialog.h"
#include "app/entries/detail/DeleteEntryConfirmDialog.h"
#include "app/entries/detail/EntryDetailScreen.h"
#include "app/entries/edit/EntryEditScreen.h"
#include "app/entries/fields/CustomFieldsEditor.h"
#include "app/entries/icon/IconPickerDialog.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/entries/support/EntryScreenFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WidgetTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace lockmere {
namespace {

using test::runTask;

// Runs once per pair of theme and width: the bool is true for dark, the int is the window width in
// pixels.
class EntryScreensScreenshots : public test::EntryScreenFixture,
                                public ::testing::WithParamInterface<std::tuple<bool, int>> {
protected:
    // Fonts and theme come before the base SetUp, so widgets made there start with the right look.
    // The resizing must come after it, because it uses root and navigator.
    void SetUp() override {
        AppFonts::load();
        applyAppTheme(dark() ? buildDarkTheme() : buildLightTheme());
        EntryScreenFixture::SetUp();
        // Pins the clock to 10:00 local time on a fixed day, so that dates and ages in the
        // pictures do not change with the day of the run.
        stopClockAt(QDateTime(QDate(2024, 6, 1), QTime(10, 0)).toMSecsSinceEpoch());
        root->resize(std::get<1>(GetParam()), 1100);
        navigator->resize(std::get<1>(GetParam()), 1100);
    }

    bool dark() const { return std::get<0>(GetParam()); }
    // Writes one picture of the given widget. Width and theme go into the name, for example
    // entry-detail-480-dark.png, so the runs do not overwrite each other's files. Screens are
    // saved through root, dialogs by passing the dialog itself.
    void save(QWidget* widget, const QString& name) {
        test::settleForShot();
        const QString path = QDir(test::shotsDir())
                                 .filePath(name + QStringLiteral("-%1").arg(std::get<1>(GetParam())) +
                                           (dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        // A failed write marks the test as failed and prints the path, but the remaining pictures
        // are still taken.
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }

    // An entry with many parts filled in, so that the screens show their sections at once: five
    // custom fields of different types, texts with line breaks, two tags and an OTP secret. The
    // times are set back from nowMs and keep a believable order: created 200 days ago, password
    // changed 120 days ago, modified 3 days ago.
    VaultEntry fullEntry() {
        // Milliseconds in a day, as qint64 because the products outgrow 32 bits: 200 days are
        // 17,280,000,000 ms, while a 32-bit int ends near 2.1 billion.
        const qint64 day = 86'400'000;
        return VaultEntry::create({
            .title = QStringLiteral("Sparkasse Online-Banking"),
            .username = QStringLiteral("anna.beispiel"),
            .password = QStringLiteral("Tr0ub4dor&3-horse-staple"),
            .email = QStringLiteral("anna@beispiel.de"),
            .website = QStringLiteral("https://www.sparkasse.de/login"),
            .otp = TotpConfig{QStringLiteral("JBSWY3DPEHPK3PXP")},
            .notes = QStringLiteral("Kundennummer steht auf der Karte.\nPIN-Brief im Ordner \"Bank\"."),
            .customFields =
                {{QStringLiteral("Kontonummer"), QStringLiteral("DE89 3704 0044 0532 0130 00"), false, FieldType::text},
                 {QStringLiteral("Karten-PIN"), QStringLiteral("4711"), true, FieldType::pin},
                 {QStringLiteral("Support"), QStringLiteral("service@sparkasse.de"), false, FieldType::email},
                 {QStringLiteral("Hotline"), QStringLiteral("+49 30 1234567"), false, FieldType::phone},
                 {QStringLiteral("Hinweis"), QStringLiteral("Zwei Zeilen\nNotiz im Feld"), false, FieldType::note}},
            .category = QStringLiteral("Banking"),
            .tags = {QStringLiteral("Finanzen"), QStringLiteral("Wichtig")},
            .favorite = true,
            .createdAt = nowMs - 200 * day,
            .modifiedAt = nowMs - 3 * day,
            .passwordChangedAt = nowMs - 120 * day,
        });
    }
    // Runs when the fixture is destroyed, so the tests after a light run get the dark theme back,
    // even if the test body ended early.
    const test::OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // set in SetUp
};

// Walks through the screens in one go, with the same source and navigator. The steps build on each
// other: each dialog is closed and its task finished before the next screen opens, or it would
// still be open in later pictures.
TEST_P(EntryScreensScreenshots, DISABLED_DetailAndEditScreens) {
    const VaultEntry entry = fullEntry();
    // Must come before the screens are made, since they are given just the id and have to find the
    // entry in the vault.
    source->vault().entries.append(entry);

    auto* detail = show(new EntryDetailScreen(source, entry.id, nullptr, timers));
    save(root.get(), QStringLiteral("entry-detail"));
    // The copy runs to its end first, so whatever it leaves on the screen is part of the next
    // picture.
    runTask(detail->copyFieldValue(*entry.username, QStringLiteral("Benutzername")));
    auto* scroll = detail->findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(root.get(), QStringLiteral("entry-detail-bottom"));

    // The task is kept, not run to its end, because it waits for the dialog's answer. The dialog
    // is photographed meanwhile, then rejected, and only then can runTask finish. It has to be
    // rejected, since the edit screen below opens the same entry.
    auto deletion = detail->deleteEntryWithUndo();
    auto* confirm = openDialogOf<DeleteEntryConfirmDialog>();
    confirm->input()->setText(QStringLiteral("sparkasse"));
    test::settleForShot();
    save(confirm, QStringLiteral("entry-delete-dialog"));
    confirm->reject();
    runTask(std::move(deletion));

    auto* edit = show(new EntryEditScreen(source, entry.id));
    test::settleForShot();
    save(root.get(), QStringLiteral("entry-edit"));
    // An address without a top-level domain, submitted so that the next picture shows the form's
    // reaction to it.
    test::childNamed<QLineEdit>(edit, "entryEmail")->setText(QStringLiteral("anna@beispiel"));
    runTask(edit->submitEntryForm());
    auto* editScroll = edit->findChild<QScrollArea*>();
    editScroll->verticalScrollBar()->setValue(editScroll->verticalScrollBar()->maximum());
    save(root.get(), QStringLiteral("entry-edit-bottom"));
    navigator->pop();

    // No id means a new entry, so this picture shows the form without the sample data.
    show(new EntryEditScreen(source, std::nullopt));
    save(root.get(), QStringLiteral("entry-new"));

    // Same pattern as the deletion: hold the task, take the picture, close the dialog, then let
    // the task finish. Calling runTask before closeDialogs would wait for a choice nobody makes.
    auto picker = IconPickerDialog::pick(navigator, std::nullopt);
    save(openDialogOf<IconPickerDialog>(), QStringLiteral("icon-picker"));
    closeDialogs();
    runTask(std::move(picker));

    auto* categories = new CategoryEditorDialog(source, {}, navigator);
    auto shown = openDialog(categories);
    save(categories, QStringLiteral("category-editor"));
    categories->reject();
    runTask(std::move(shown));
    // Deleted last, after runTask has finished the task that showed the dialog, so that task
    // cannot touch a deleted widget.
    delete categories;
}

// Two themes times three widths give six runs. With eight calls of save in the test, a full pass
// writes 48 pictures.
INSTANTIATE_TEST_SUITE_P(ThemesAndWidths, EntryScreensScreenshots,
                         ::testing::Combine(::testing::Values(true, false), ::testing::Values(380, 480, 1500)),
                         [](const auto& info) {
                             // Builds names such as Dark380 or Light1500. They hold letters and
                             // digits alone because GoogleTest rejects parameter names with spaces
                             // or dashes.
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace lockmere
