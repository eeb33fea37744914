// The settings tab's browser-extension row: its status line is read once, when the tab is made;
// the status dialog reads the bridge afresh each time it opens.

#include "app/core/biometric/BiometricKeyService.h"
#include "app/integration/bridge/screen/BridgeStatus.h"
#include "app/shell/settings/SettingsTab.h"
#include "app/shell/settings/SettingsTile.h"
#include "app/ui/theme/ThemeController.h"
#include "tests/shell/support/ScreenFixture.h"

#include <QTest>

namespace lockmere {
namespace {

class BrowserExtensionSection : public test::ScreenFixture {
protected:
    BiometricKeyService biometric;
    ThemeController theme;
};

TEST_F(BrowserExtensionSection, TheRowKeepsItsLineAndTheDialogReadsTheBridgeAnew) {
    twoVaults();
    navigator->push(new Page(QStringLiteral("/")));
    BridgeStatus bridge{true, 51234, true, 0};
    QList<BridgeStatus> shownInDialog;
    SettingsTabHooks hooks;
    hooks.browserBridgeStatus = [&bridge] { return bridge.statusLine(); };
    hooks.showBrowserBridgeStatus = [&](QWidget*) { shownInDialog << bridge; };
    auto* tab = show(new SettingsTab(*vaults, biometric, theme, hooks));
    test::waitUntil([tab] { return !tab->checkingSecurityStatus(); });
    SettingsTile* row = tab->tile(QStringLiteral("Browser-Autofill"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->subtitle(), QStringLiteral("Aktiv • Browser registriert • 0 Verbindungen"));

    // A connection opens, and the vault service notifies (a save): the line stays.
    bridge.connections = 1;
    vaults->notify();
    test::drainEvents();
    EXPECT_EQ(row->subtitle(), QStringLiteral("Aktiv • Browser registriert • 0 Verbindungen"));

    QTest::mouseClick(row, Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(shownInDialog.size(), 1);
    EXPECT_EQ(shownInDialog.first().connections, 1);

    // A settings tab made later (the next home shell) reads the new state.
    auto* next = show(new SettingsTab(*vaults, biometric, theme, hooks));
    EXPECT_EQ(next->tile(QStringLiteral("Browser-Autofill"))->subtitle(),
              QStringLiteral("Aktiv • Browser registriert • 1 Verbindung"));
}

}  // namespace
}  // namespace lockmere
