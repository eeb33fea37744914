/*
 * Drives a SettingsTab with simulated mouse clicks and compares its rows, switches and option
 * sheets with what arrives in the fixture's vaults, secure store and preferences. A test puts its
 * starting state into those objects, then calls showTab(), which builds the tab and waits until
 * the security status has been checked. State changed after that reaches the rows through
 * vaults->notify(). Row texts are compared as exact German strings, and rows are looked up by
 * their titles, so renaming a row in the tab breaks the lookups here too.
 */
#include "app/core/biometric/BiometricKeyService.h"
#include "app/shell/settings/SettingsOptionSheets.h"
#include "app/shell/settings/SettingsTab.h"
#include "app/shell/settings/SettingsTile.h"
#include "app/shell/vaults/VaultManagerSheet.h"
#include "app/ui/dialogs/OptionSheetRow.h"
#include "app/ui/theme/ThemeController.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ToggleSwitch.h"
#include "tests/shell/support/ScreenFixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace lockmere {
namespace {

using test::drainEvents;
using test::keyOf;
using test::waitUntil;

// The helpers work on the tab shown last, so a test has to call showTab() before subtitle() or
// openOptions().
class SettingsTabTest : public test::ScreenFixture {
protected:
    // The security status arrives some time after the tab is built, so the wait keeps tests from
    // reading the biometrics row too early. A timeout is recorded as a failure, but the tab is
    // still returned: ASSERT_TRUE cannot be used in a function that returns a value.
    SettingsTab* showTab(SettingsTabHooks hooks = {}) {
        tab = show(new SettingsTab(*vaults, biometric, theme, std::move(hooks)));
        EXPECT_TRUE(waitUntil([this] { return !tab->checkingSecurityStatus(); }));
        return tab;
    }

    QString subtitle(const QString& title) const {
        SettingsTile* row = tab->tile(title);
        // A missing row yields a marker text, so the caller's comparison fails with a readable
        // message instead of following a null pointer.
        return row ? row->subtitle() : QStringLiteral("<no row>");
    }

    // Opens a row's option sheet and returns its rows.
    QList<OptionSheetRow*> openOptions(const QString& title) {
        // The title must name an existing row; unlike in subtitle(), nothing stands in for a
        // missing one.
        QTest::mouseClick(tab->tile(title), Qt::LeftButton);
        // Pending events run first, so that a sheet opened through the event queue is there when
        // openSheet() looks for it.
        drainEvents();
        BottomSheet* sheet = openSheet();
        // Without a sheet the list is empty, and a following choose() then reports the missing
        // option.
        return sheet ? sheet->content()->findChildren<OptionSheetRow*>() : QList<OptionSheetRow*>();
    }

    // Clicks the first row whose title matches exactly. A choice closes the sheet the rows belong
    // to, so the loop ends right after the click and callers should not use the same list again.
    void choose(const QList<OptionSheetRow*>& rows, const QString& text) {
        for (OptionSheetRow* row : rows) {
            if (row->title() == text) {
                QTest::mouseClick(row, Qt::LeftButton);
                drainEvents();
                return;
            }
        }
        // Reached only when no title matched. The failure is not fatal, so the test carries on
        // with its remaining checks.
        ADD_FAILURE() << "no option " << text.toStdString();
    }

    // With currentOnly the list holds just the checked rows, so one comparison shows both which
    // option is checked and that no second one is.
    static QStringList titles(const QList<OptionSheetRow*>& rows, bool currentOnly = false) {
        QStringList out;
        for (OptionSheetRow* row : rows)
            if (!currentOnly || row->isCurrent())
                out << row->title();
        return out;
    }

    BiometricKeyService biometric;
    ThemeController theme;
    // Null until showTab() runs and replaced by each further call, as in the loop over the
    // security status cases.
    SettingsTab* tab = nullptr;
};

TEST_F(SettingsTabTest, WithoutVaultDataTheRowsShowTheDefaultsAndTheSheetsWriteNothing) {
    // Being in the registry is not enough to name the active vault: the record is called "Privat",
    // yet the row below still reads "Standard".
    vaults->records = {test::record(QStringLiteral("a"), QStringLiteral("Privat"))};
    showTab();
    EXPECT_EQ(subtitle(QStringLiteral("Automatische Sperre")), QStringLiteral("Nach 5 Minuten Inaktivität"));
    EXPECT_EQ(subtitle(QStringLiteral("Zwischenablage leeren")), QStringLiteral("Nach 30 Sekunden"));
    EXPECT_EQ(subtitle(QStringLiteral("Kategorien verwalten")), QStringLiteral("0 Kategorien"));
    EXPECT_EQ(tab->tile(QStringLiteral("Aktiver Tresor"))->title(), QStringLiteral("Aktiver Tresor: Standard"));

    const auto lockRows = openOptions(QStringLiteral("Automatische Sperre"));
    // The sheet checks the same default that the row shows, although no setting is stored
    // anywhere.
    EXPECT_EQ(titles(lockRows, true), QStringList{QStringLiteral("5 Minuten")});
    choose(lockRows, QStringLiteral("10 Minuten"));
    EXPECT_EQ(openSheet(), nullptr);
    choose(openOptions(QStringLiteral("Zwischenablage leeren")), QStringLiteral("45 Sekunden"));
    // Two options were chosen above, one in each sheet, and neither may reach the vault service
    // while there is no data to change.
    EXPECT_TRUE(vaults->settingsWritten.isEmpty());
    EXPECT_FALSE(vaults->calls.contains(QStringLiteral("updateSettings")));
}

TEST_F(SettingsTabTest, OneMinuteReadsMinutenInTheRowAndMinuteInTheSheet) {
    twoVaults();
    vaults->vaultData->settings.autoLockMinutes = 1;
    vaults->vaultData->settings.clipboardClearSeconds = 25;  // set elsewhere: no row is checked
    vaults->vaultData->categories = {QStringLiteral("Bank"), QStringLiteral("Mail")};
    showTab();
    EXPECT_EQ(subtitle(QStringLiteral("Automatische Sperre")), QStringLiteral("Nach 1 Minuten Inaktivität"));
    EXPECT_EQ(subtitle(QStringLiteral("Zwischenablage leeren")), QStringLiteral("Nach 25 Sekunden"));
    EXPECT_EQ(subtitle(QStringLiteral("Kategorien verwalten")), QStringLiteral("2 Kategorien"));

    const auto lockRows = openOptions(QStringLiteral("Automatische Sperre"));
    EXPECT_EQ(titles(lockRows), (QStringList{"1 Minute", "2 Minuten", "5 Minuten", "10 Minuten", "15 Minuten",
                                             "30 Minuten", "60 Minuten"}));
    EXPECT_EQ(titles(lockRows, true), QStringList{QStringLiteral("1 Minute")});
    choose(lockRows, QStringLiteral("15 Minuten"));
    ASSERT_EQ(vaults->settingsWritten.size(), 1);
    EXPECT_EQ(vaults->settingsWritten[0].autoLockMinutes, 15);
    // A write carries the whole settings object, so the value its sheet did not touch must travel
    // along: 25 seconds stay beside the new 15 minutes here, and 15 minutes stay beside the new 90
    // seconds in the second write.
    EXPECT_EQ(vaults->settingsWritten[0].clipboardClearSeconds, 25);
    // The test does not call notify() here; the row has to follow a write made through its own
    // sheet.
    EXPECT_EQ(subtitle(QStringLiteral("Automatische Sperre")), QStringLiteral("Nach 15 Minuten Inaktivität"));

    const auto clipRows = openOptions(QStringLiteral("Zwischenablage leeren"));
    EXPECT_TRUE(titles(clipRows, true).isEmpty());
    choose(clipRows, QStringLiteral("90 Sekunden"));
    ASSERT_EQ(vaults->settingsWritten.size(), 2);
    EXPECT_EQ(vaults->settingsWritten[1].clipboardClearSeconds, 90);
    EXPECT_EQ(vaults->settingsWritten[1].autoLockMinutes, 15);
}

TEST_F(SettingsTabTest, VaultRowsFollowTheRegistryAndTheSharedRole) {
    twoVaults();
    // One vault is left, which gives the singular in the count and hides the row for backing up
    // all vaults.
    vaults->records.removeLast();
    showTab();
    EXPECT_EQ(tab->tile(QStringLiteral("Aktiver Tresor"))->title(), QStringLiteral("Aktiver Tresor: Privat"));
    EXPECT_EQ(subtitle(QStringLiteral("Aktiver Tresor")), QStringLiteral("1 Tresor vorhanden"));
    EXPECT_EQ(subtitle(QStringLiteral("Vault-Sharing")), QStringLiteral("Tresor mit anderen teilen"));
    EXPECT_NE(tab->tile(QStringLiteral("Vault-Sharing"))->icon(), icons::group);
    // isHidden() reads the row's own flag, so the result does not depend on whether its parents
    // are on screen.
    EXPECT_TRUE(tab->tile(QStringLiteral("Alle Tresore sichern"))->isHidden());

    // The rows already exist, so this part checks that notify() refreshes them. The one record
    // left plus two new ones makes three, which brings the plural and the backup row.
    vaults->records[0].isShared = true;
    vaults->records[0].role = QStringLiteral("editor");
    vaults->records << test::record(QStringLiteral("b")) << test::record(QStringLiteral("c"));
    vaults->notify();
    EXPECT_EQ(subtitle(QStringLiteral("Aktiver Tresor")), QStringLiteral("3 Tresore vorhanden"));
    EXPECT_EQ(subtitle(QStringLiteral("Vault-Sharing")), QStringLiteral("Geteilter Tresor • Mitglied"));
    EXPECT_EQ(tab->tile(QStringLiteral("Vault-Sharing"))->icon(), icons::group);
    EXPECT_FALSE(tab->tile(QStringLiteral("Alle Tresore sichern"))->isHidden());
    EXPECT_EQ(subtitle(QStringLiteral("Alle Tresore sichern")),
              QStringLiteral("Batch-Backup aller 3 Tresore (verschlüsselt)"));

    vaults->records[0].role = QStringLiteral("owner");
    vaults->notify();
    EXPECT_EQ(subtitle(QStringLiteral("Vault-Sharing")), QStringLiteral("Geteilter Tresor • Besitzer"));
}

TEST_F(SettingsTabTest, SecurityStatusDecidesTheBiometricsRowAndTheWarning) {
    // The fields supported and throws are the input; row and warning say whether the biometrics
    // row and the warning box should be visible.
    struct Case {
        const char* name;
        bool supported;
        bool throws;
        bool row;
        bool warning;
    };
    // The throwing case keeps supported at true, so only the failed probe can be what hides its
    // row.
    const Case cases[] = {
        {"available", true, false, true, false},
        {"no biometrics", false, false, false, false},
        {"probe throws", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        verification->deviceSupported = c.supported;
        verification->biometricsCheckable = c.supported;
        // The null pointer matters as well: it sets the probe to succeed in the cases that should
        // not throw.
        verification->probeFailure = c.throws ? std::make_exception_ptr(std::runtime_error("probe")) : nullptr;
        showTab();
        // isVisibleTo() asks whether the widget would show if the tab did, so the check holds even
        // when the tab itself is not on screen.
        EXPECT_EQ(tab->switchTile(QStringLiteral("Biometrie"))->isVisibleTo(tab), c.row);
        EXPECT_EQ(tab->warningBox()->isVisibleTo(tab), c.warning);
        EXPECT_EQ(tab->securityStatusFailed(), c.throws);
        EXPECT_FALSE(tab->statusLine()->isVisibleTo(tab));
        // Takes this case's tab away before the next showTab() builds a new one.
        navigator->pop();
        drainEvents();
    }
}

TEST_F(SettingsTabTest, BiometricSwitchMergesTheKeysAndReportsItsErrors) {
    twoVaults();
    vaults->unlockedKeys[QStringLiteral("c")] = 0xc1;
    // "b" is locked now; its stored key must stay.
    store->values[BiometricKeyService::keysEntry()] =
        QString::fromStdString(nlohmann::json{{"b", keyOf(0xb1).toBase64().toStdString()}}.dump());
    showTab();
    SettingsSwitchTile* row = tab->switchTile(QStringLiteral("Biometrie"));
    ASSERT_TRUE(row->isVisibleTo(tab));
    EXPECT_FALSE(row->toggle()->isChecked());

    // The prompt is cancelled: nothing changes.
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(tab->biometricEnabled());
    EXPECT_FALSE(row->toggle()->isChecked());
    // A cancelled prompt must leave the entry absent; writing "false" would already be a change.
    EXPECT_FALSE(store->values.contains(BiometricKeyService::enabledEntry()));

    // Queues one passing answer. With nothing queued, the click above ended as a cancelled prompt.
    verification->script.push_back(VerificationResult::passed());
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return tab->biometricEnabled(); }));
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_EQ(store->values[BiometricKeyService::enabledEntry()], QStringLiteral("true"));
    const nlohmann::json stored = nlohmann::json::parse(store->values[BiometricKeyService::keysEntry()].toStdString());
    // Switching on adds "a" and "c" to the stored "b", which makes three. Writing only the keys at
    // hand would give two and lose "b".
    EXPECT_EQ(stored.size(), 3u);
    // value() with a default turns a missing key into an empty string, so it shows up as a failed
    // comparison and not as an exception.
    EXPECT_EQ(stored.value("a", ""), keyOf(0xa1).toBase64().toStdString());
    EXPECT_EQ(stored.value("b", ""), keyOf(0xb1).toBase64().toStdString());
    EXPECT_EQ(stored.value("c", ""), keyOf(0xc1).toBase64().toStdString());

    // Switching off fails in the protected store: the switch stays on and the user is told.
    store->failWith = QStringLiteral("keyring locked");
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    // The switch is on before and after the failed attempt, so waiting for its state would prove
    // nothing; the snackbar marks the end of the attempt.
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Biometrie konnte nicht geändert werden."));
    EXPECT_TRUE(tab->biometricEnabled());
    EXPECT_TRUE(row->toggle()->isChecked());

    // The same click now succeeds. No further passing answer was queued, so switching off must
    // work without one.
    store->failWith.clear();
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !tab->biometricEnabled(); }));
    EXPECT_EQ(store->values[BiometricKeyService::enabledEntry()], QStringLiteral("false"));
}

TEST_F(SettingsTabTest, BiometricsStayOffWithoutAMasterKey) {
    twoVaults();
    vaults->masterKey.reset();
    // Any prompt would pass, so a refusal can only come from the missing master key. The empty
    // prompt list below shows that the user is not even asked.
    verification->otherwise = VerificationResult::passed();
    showTab();
    QTest::mouseClick(tab->switchTile(QStringLiteral("Biometrie"))->toggle(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(tab->biometricEnabled());
    EXPECT_TRUE(verification->prompts.isEmpty());
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(SettingsTabTest, ChoosingHellWritesLight) {
    showTab();
    EXPECT_EQ(subtitle(QStringLiteral("Erscheinungsbild")), QStringLiteral("Dunkel"));
    const auto rows = openOptions(QStringLiteral("Erscheinungsbild"));
    EXPECT_EQ(titles(rows), (QStringList{"System", "Dunkel", "Hell"}));
    EXPECT_EQ(titles(rows, true), QStringList{QStringLiteral("Dunkel")});
    choose(rows, QStringLiteral("Hell"));
    EXPECT_EQ(subtitle(QStringLiteral("Erscheinungsbild")), QStringLiteral("Hell"));
    EXPECT_EQ(theme.themeMode(), ThemeModeOption::light);
    // The theme changes at once, but the preference may be written later, hence the wait before
    // reading it.
    ASSERT_TRUE(waitUntil([this] { return preferences->values.contains(QStringLiteral("theme_mode")); }));
    EXPECT_EQ(preferences->values[QStringLiteral("theme_mode")].toString(), QStringLiteral("light"));
}

TEST_F(SettingsTabTest, RowsLeadToTheirRoutesScreensAndActions) {
    twoVaults();
    int recoveryDialogs = 0;
    SettingsTabHooks hooks;
    hooks.recoverySettingsDialog = [&recoveryDialogs](QWidget* parent) -> QDialog* {
        ++recoveryDialogs;
        return new QDialog(parent);
    };
    hooks.emergencyContactsScreen = [] {
        auto* screen = new QWidget;
        // The object name is how the check further down recognises this screen.
        screen->setObjectName(QStringLiteral("EmergencyContactsScreen"));
        return screen;
    };
    showTab(std::move(hooks));
    struct Case {
        QString row;
        QString route;
    };
    const Case cases[] = {
        {QStringLiteral("Vault-Sharing"), QStringLiteral("/sharing")},
        {QStringLiteral("Sync einrichten"), QStringLiteral("/sync")},
        {QStringLiteral("Importieren"), QStringLiteral("/import")},
        {QStringLiteral("Passwort-Prüfung"), QStringLiteral("/breach-check")},
        {QStringLiteral("Feedback senden"), QStringLiteral("/feedback")},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(tab->tile(c.row), Qt::LeftButton);
        EXPECT_EQ(topRoute(), c.route) << c.row.toStdString();
        EXPECT_TRUE(navigator->routeOf(navigator->currentPage()).argument.isNull());
        // Returns to the tab, so that the next row can be clicked and its route is compared from
        // the same starting point.
        navigator->pop();
    }
    QTest::mouseClick(tab->tile(QStringLiteral("Emergency Contacts")), Qt::LeftButton);
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("EmergencyContactsScreen"));
    navigator->pop();

    QTest::mouseClick(tab->tile(QStringLiteral("Recovery-Code")), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(recoveryDialogs, 1);
    closeDialogs();
    vaults->recoveryEnabled = true;
    vaults->notify();
    // This row spells its umlauts out as "oe" and "ue", unlike the other rows, and the comparison
    // is exact.
    EXPECT_EQ(subtitle(QStringLiteral("Recovery-Code")),
              QStringLiteral("Aktiv — 24-Woerter Code kann Master-Passwort zuruecksetzen"));

    QTest::mouseClick(tab->tile(QStringLiteral("Aktiver Tresor")), Qt::LeftButton);
    drainEvents();
    ASSERT_NE(openSheet(), nullptr);
    // The content's type tells the vault manager apart from an ordinary option sheet.
    EXPECT_NE(qobject_cast<VaultManagerSheet*>(openSheet()->content()), nullptr);
    openSheet()->close();
    drainEvents();

    QTest::mouseClick(tab->tile(QStringLiteral("Tresor sperren")), Qt::LeftButton);
    // filter() matches part of an entry, so the call is counted even if the log holds more than
    // its bare name.
    EXPECT_EQ(vaults->calls.filter(QStringLiteral("lockCurrentVault")).size(), 1);
    EXPECT_EQ(subtitle(QStringLiteral("Automatische Sperre")), QStringLiteral("Nach 5 Minuten Inaktivität"));
}

TEST_F(SettingsTabTest, DeviceSwitchesReadAndWriteTheirPreferences) {
    preferences->values[SettingsTab::autoUpdateCheckKey()] = false;
    preferences->values[SettingsTab::startMinimizedKey()] = QStringLiteral("kaputt");  // unreadable: off
    showTab();
    SettingsSwitchTile* minimized = tab->switchTile(QStringLiteral("Beim Start in Tray minimieren"));
    EXPECT_TRUE(minimized->toggle()->isEnabled());
    EXPECT_FALSE(minimized->toggle()->isChecked());
    QTest::mouseClick(minimized->toggle(), Qt::LeftButton);
    EXPECT_TRUE(minimized->toggle()->isChecked());
    // The click replaces the unreadable text with a real boolean.
    EXPECT_EQ(preferences->values[SettingsTab::startMinimizedKey()], QVariant(true));

    SettingsSwitchTile* updates = tab->switchTile(QStringLiteral("Automatisch nach Updates suchen"));
    EXPECT_FALSE(updates->toggle()->isChecked());
    QTest::mouseClick(updates->toggle(), Qt::LeftButton);
    EXPECT_TRUE(updates->toggle()->isChecked());
    EXPECT_EQ(preferences->values[SettingsTab::autoUpdateCheckKey()], QVariant(true));

    SettingsSwitchTile* crash = tab->switchTile(QStringLiteral("Absturzberichte senden"));
    // Nothing was stored for this switch, so it shows its default, which is on.
    EXPECT_TRUE(crash->toggle()->isChecked());
    QTest::mouseClick(crash->toggle(), Qt::LeftButton);
    // This switch is waited for, while the two above are read straight after the click.
    ASSERT_TRUE(waitUntil([this] { return !tab->crashReportsEnabled(); }));
    EXPECT_FALSE(crash->toggle()->isChecked());
    EXPECT_EQ(preferences->values[SettingsTab::crashReportsKey()], QVariant(false));

    // Without an updater the check finds no answer.
    QTest::mouseClick(tab->tile(QStringLiteral("Auf Updates prüfen")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !snackbarText().isEmpty(); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Update-Server nicht erreichbar"));
    // A failed check must also end the running state and bring back the idle subtitle, or the row
    // would look busy for good.
    EXPECT_FALSE(tab->isUpdateCheckRunning());
    EXPECT_EQ(subtitle(QStringLiteral("Auf Updates prüfen")), QStringLiteral("Manuell nach neuer Version suchen"));
}

}  // namespace
}  // namespace lockmere
