// Screenshots for looking at the program's screens, not a check: disabled by default, run with
//   QT_QPA_PLATFORM=offscreen build/t/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='Screenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/core/model/VaultData.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/frame/VaultApp.h"
#include "app/shell/home/DeferredStartupChecks.h"
#include "app/shell/startup/StartUp.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/theme/ThemeController.h"
#include "app/ui/widgets/Chip.h"
#include "app/ui/widgets/FlowLayout.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/MaxWidthBody.h"
#include "app/ui/widgets/ProgressCircle.h"
#include "app/ui/widgets/SectionLabel.h"
#include "app/ui/widgets/SheetHeader.h"
#include "app/ui/widgets/ToggleSwitch.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Builds one page that holds the shared widgets in their different looks. The page is returned
// without a parent, so the caller has to give it one or delete it; the test below does so by
// adding it to the root's layout.
QWidget* gallery() {
    auto* page = new Page(QStringLiteral("Einstellungen"));
    // The callbacks of the buttons here are empty because the page is only drawn, never clicked.
    page->appBar()->addAction(new IconActionButton(icons::sort, QStringLiteral("Sortieren"), [] {}));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(new SectionLabel(QStringLiteral("SICHERHEIT")));
    auto* card = new QFrame;
    // Dynamic properties such as this one, "role", "error" and "variant" are plain strings to Qt,
    // so a misspelt name compiles and merely changes the look. They are set before the widget is
    // first shown; a style sheet does not pick up a later change by itself.
    card->setProperty("card", true);
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(16, 12, 8, 12);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Automatische Sperre")));
    auto* sub = new QLabel(QStringLiteral("5 Minuten"));
    sub->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(sub);
    // The stretch factor gives the texts all the spare width, which pushes the switches and the
    // button to the card's right edge.
    cardLayout->addLayout(texts, 1);
    // One switch is turned on and the next is left as built, so that both can be compared in one
    // image.
    auto* toggle = new ToggleSwitch;
    toggle->setChecked(true);
    cardLayout->addWidget(toggle);
    cardLayout->addWidget(new ToggleSwitch);
    cardLayout->addWidget(new IconActionButton(icons::contentCopy, QStringLiteral("Kopieren"), [] {}));
    layout->addWidget(card);
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Master-Passwort"));
    layout->addWidget(field);
    auto* bad = new QLineEdit(QStringLiteral("zu kurz"));
    bad->setProperty("error", true);
    layout->addWidget(bad);
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips);
    // The four chips differ on purpose: selected with an icon, plain with an icon, selected and
    // deletable, and compact without an icon.
    auto* all = new Chip(QStringLiteral("Alle"), icons::apps);
    all->setSelected(true);
    flow->addWidget(all);
    flow->addWidget(new Chip(QStringLiteral("Favoriten"), icons::starBorder));
    auto* tag = new Chip(QStringLiteral("privat"), icons::label);
    tag->setDeletable(true);
    tag->setSelected(true);
    flow->addWidget(tag);
    auto* small = new Chip(QStringLiteral("+2"));
    small->setCompact(true);
    flow->addWidget(small);
    layout->addWidget(chips);
    layout->addWidget(new QPushButton(QStringLiteral("Tresor erstellen")));
    auto* outlined = new QPushButton(QStringLiteral("Abbrechen"));
    outlined->setProperty("variant", QStringLiteral("outlined"));
    layout->addWidget(outlined);
    auto* text = new QPushButton(QStringLiteral("Zurück"));
    text->setProperty("variant", QStringLiteral("text"));
    // The alignment keeps the button at its own width; without it the vertical layout would
    // stretch it across the column like the two above.
    layout->addWidget(text, 0, Qt::AlignLeft);
    layout->addWidget(new ProgressCircle(24), 0, Qt::AlignHCenter);
    // Takes up the height left over, so the widgets stay together at the top instead of being
    // spread over the page.
    layout->addStretch(1);
    page->setBody(new MaxWidthBody(content));
    page->setFloatingButton(new QPushButton(QStringLiteral("Neuer Eintrag")));
    return page;
}

// Takes three shots per theme: the page with its snackbar, the dialog alone, and the root with the
// dialog still open above it.
TEST(Screenshots, DISABLED_SharedElements) {
    for (bool dark : {true, false}) {
        // The theme is applied before the widgets are built, so each pass starts with fresh
        // widgets and none has to follow a change of theme.
        applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QWidget root;
        root.resize(480, 800);
        markOverlayRoot(&root);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* page = gallery();
        // Adding the page to the layout makes the root its parent, so it is destroyed with the
        // root at the end of the pass.
        layout->addWidget(page);
        root.show();
        showSnackbar(&root, QStringLiteral("Passwort kopiert"), 60000);
        test::saveShot(&root, QStringLiteral("widgets-") + theme);

        auto* dialog = new AppDialog(page, QStringLiteral("Eintrag löschen?"));
        dialog->setMessage(QStringLiteral("Dieser Eintrag wird endgültig gelöscht."));
        dialog->addAction(QStringLiteral("Abbrechen"), 0);
        dialog->addAction(QStringLiteral("Löschen"), 1, AppDialog::ActionStyle::destructive);
        // `open()` returns at once, unlike `exec()`, which would block here until someone answered
        // the dialog.
        dialog->open();
        test::saveShot(dialog, QStringLiteral("dialog-") + theme);
        // Has to come before `done(0)`, as the darkened background is only there while the dialog
        // is open.
        test::saveShot(&root, QStringLiteral("dialog-scrim-") + theme);
        dialog->done(0);
        // The dialog is a child of the page and would otherwise stay until the root goes; deleting
        // it here, before the root's destructor runs, leaves no second owner.
        delete dialog;
    }
}

// Runs the real start-up once, then forces the vault service through a table of states in each
// theme and shoots whatever the gate shows. Two themes by four rows give eight images, such as
// "gate-setup-dark".
TEST(Screenshots, DISABLED_StartGateScreens) {
    // Declared first and so destroyed last: the folder is still there while the host and its
    // children are torn down.
    QTemporaryDir folder;
    // The folder and the preferences are replaced before `runStartUp`, so that start-up already
    // finds the temporary ones and not the user's own.
    Environment::current().vaultFolder = folder.path();
    Environment::current().preferences = std::make_shared<MemoryPreferences>();
    QWidget host;
    host.resize(480, 800);
    StartUpSteps steps;  // no window manager, tray or bridge here
    ServiceScope* scope = test::runTask(runStartUp(&host, steps));
    // Both hooks are emptied before the "home" row brings up the home shell, to which the deferred
    // checks belong.
    Environment::current().part<DeferredStartupChecks::Hooks>().updateCheck = {};
    Environment::current().part<DeferredStartupChecks::Hooks>().extensionPrompt = {};
    ASSERT_NE(scope, nullptr);
    host.show();
    VaultService& vault = scope->vaultService();

    // One row of the table: the state to force, whether decrypted data goes with it, and whether
    // the gate has to be built anew for it.
    struct Shot {
        const char* name;
        VaultState state;
        bool withData;
        bool freshGate;  // the opening indicator only shows on a gate that starts while loading
    };
    // The rows run in this order on one gate, and each starts from what the row before left.
    // "opening" follows "unlock", whose screen would stay up during loading, hence its fresh gate.
    const Shot shots[] = {
        {"setup", VaultState::uninitialized, false, false},
        {"unlock", VaultState::locked, false, false},
        {"opening", VaultState::loading, false, true},
        {"home", VaultState::unlocked, true, false},
    };
    for (auto mode : {ThemeModeOption::dark, ThemeModeOption::light}) {
        scope->themeController().setThemeMode(mode);
        const QString theme = mode == ThemeModeOption::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Shot& shot : shots) {
            // The data is set before the state, because the gate reacts to the state and shows the
            // unlock screen for an unlocked vault without data.
            if (shot.withData)
                vault.setCurrentDataForTesting(VaultData::create());
            else
                vault.setCurrentDataForTesting(std::nullopt);
            vault.setVaultState(shot.state);
            // Resetting the route builds a new gate, and it must happen after the state became
            // `loading`: a gate started earlier keeps its previous screen.
            if (shot.freshGate)
                qobject_cast<VaultApp*>(scope->child())->navigator()->resetToNamed(QStringLiteral("/"));
            test::saveShot(&host, QStringLiteral("gate-%1-%2").arg(shot.name, theme));
        }
    }
    // The locked vault replaces the home shell; its deferred checks end with it.
    vault.setVaultState(VaultState::locked);
    // Lets the change to the locked screen take place while the host and the environment are still
    // in use.
    test::drainEvents(5);
    // The environment is shared by the whole process, so later tests would otherwise inherit a
    // folder that is removed at the end of this one.
    Environment::current().vaultFolder = QString();
    Environment::current().preferences = nullptr;
}

}  // namespace
}  // namespace lockmere
