// Screenshots of the settings tab's browser-extension section, the bridge status dialog (host
// registered and not) and the extension prompt in both themes; not a check. Run with
//   QT_QPA_PLATFORM=offscreen build/test/tests/test_shell --gtest_also_run_disabled_tests
//       --gtest_filter='BrowserExtensionScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/core/biometric/BiometricKeyService.h"
#include "app/integration/bridge/screen/BridgeStatus.h"
#include "app/integration/bridge/screen/BridgeStatusDialog.h"
#include "app/integration/bridge/screen/ExtensionPromptDialog.h"
#include "app/shell/settings/SettingsTab.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/theme/ThemeController.h"
#include "tests/shell/support/ScreenFixture.h"
#include "tests/support/Overrides.h"
#include "tests/support/Screenshots.h"

#include <QDir>
#include <QPainter>

namespace lockmere {
namespace {

using test::shotsDir;

void save(QWidget* widget, const QString& name) {
    test::settleForShot();
    const QString path = QDir(shotsDir()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// The window with the dialog drawn where it stands over it (the dialog is a window of its own).
void saveWithDialog(QWidget* window, QWidget* dialog, const QString& name) {
    test::settleForShot();
    QPixmap shot = window->grab();
    QPainter painter(&shot);
    painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), dialog->grab());
    painter.end();
    const QString path = QDir(shotsDir()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

template <typename T>
T* openDialog(QWidget* root) {
    for (T* dialog : root->findChildren<T*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

class BrowserExtensionScreenshots : public test::ScreenFixture {
protected:
    BiometricKeyService biometric;
    ThemeController theme;
    const test::OnExit restoreTheme{[] { applyAppTheme(buildDarkTheme()); }};  // the tests switch it
};

TEST_F(BrowserExtensionScreenshots, DISABLED_SectionDialogAndPrompt) {
    twoVaults();
    navigator->push(new Page(QStringLiteral("/")));
    const BridgeStatus registered{true, 51234, true, 1};
    const BridgeStatus missingHost{true, 51234, false, 0};
    for (bool dark : {true, false}) {
        applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");

        SettingsTabHooks hooks;
        hooks.browserBridgeStatus = [registered] { return registered.statusLine(); };
        auto* tab = show(new SettingsTab(*vaults, biometric, theme, hooks));
        test::waitUntil([tab] { return !tab->checkingSecurityStatus(); });
        save(root.get(), QStringLiteral("bridge-settings-section") + suffix);

        for (const auto& [status, name] : {std::pair{registered, "registered"}, std::pair{missingHost, "missing"}}) {
            BridgeStatusDialog::openFor(tab, status);
            test::settleForShot();
            auto* dialog = openDialog<BridgeStatusDialog>(root.get());
            ASSERT_NE(dialog, nullptr);
            saveWithDialog(root.get(), dialog, QStringLiteral("bridge-status-%1").arg(QLatin1String(name)) + suffix);
            closeDialogs();
        }

        auto* prompt = new ExtensionPromptDialog(root.get());
        prompt->setAttribute(Qt::WA_DeleteOnClose);
        prompt->open();
        saveWithDialog(root.get(), prompt, QStringLiteral("bridge-extension-prompt") + suffix);
        closeDialogs();
        navigator->pop();
        test::settleForShot();
    }
}

}  // namespace
}  // namespace lockmere
