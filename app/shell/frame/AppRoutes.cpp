/*
 * Builds the program's pages and joins them to the services of one ServiceScope. Pages come from
 * the fixed table, from generateRoute by name and argument, from the start gate's three creators,
 * or from the home tabs' factories. The factories mostly hold QPointers and ask for their services
 * when they run, since that can be long after registration. Screens learn of other modules through
 * hooks, so the shell and the settings tab get closures instead of the services behind them.
 * Adapter objects made here for a screen are handed to it as children and end with it.
 */
#include "app/shell/frame/AppRoutes.h"

#include "app/core/async/Detached.h"
#include "app/core/vault/VaultService.h"
#include "app/entries/breach/BreachCheckScreen.h"
#include "app/entries/categories/CategoryEditorDialog.h"
#include "app/entries/detail/EntryDetailScreen.h"
#include "app/entries/edit/EntryEditScreen.h"
#include "app/entries/generator/GeneratorTab.h"
#include "app/entries/generator/PasswordGenerator.h"
#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultServiceListSource.h"
#include "app/entries/otp/OtpTab.h"
#include "app/entries/otp/VaultServiceCurrentVault.h"
#include "app/entries/source/VaultServiceEntrySource.h"
#include "app/integration/bridge/BrowserBridge.h"
#include "app/integration/bridge/screen/BridgeStatus.h"
#include "app/integration/bridge/screen/BridgeStatusDialog.h"
#include "app/integration/bridge/screen/ExtensionPrompt.h"
#include "app/integration/crash/CrashReporter.h"
#include "app/integration/export/ExportFormatSheet.h"
#include "app/integration/import/screen/ImportScreen.h"
#include "app/integration/update/ManualUpdateCheck.h"
#include "app/integration/update/UpdateChecks.h"
#include "app/platform/Environment.h"
#include "app/sharing/emergency/EmergencyContactsScreen.h"
#include "app/sharing/emergency/EmergencyInvitesScreen.h"
#include "app/sharing/emergency/EmergencyRecoveryScreen.h"
#include "app/shell/feedback/CloudFeedbackClient.h"
#include "app/shell/feedback/FeedbackScreen.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/home/DeferredStartupChecks.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/home/HomeTabs.h"
#include "app/shell/password/ForgotPasswordScreen.h"
#include "app/shell/settings/SettingsTab.h"
#include "app/shell/sharing/SharingRoute.h"
#include "app/shell/sharing/SyncSharingCloud.h"
#include "app/shell/unlock/RecoverySettingsDialog.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/shell/unlock/VaultServiceAccess.h"
#include "app/shell/vaults/ServiceVaultOperations.h"
#include "app/sync/SyncService.h"
#include "app/sync/screens/CloudResetRequestScreen.h"
#include "app/sync/screens/SyncAccountBanner.h"
#include "app/sync/screens/SyncSettingsScreen.h"
#include "app/ui/clipboard/ClipboardService.h"

#include <QDebug>

namespace lockmere {

namespace {

// Setup and unlock follow one pattern: the access adapter must exist first because the screen's
// constructor takes it, so it starts without a parent and is given to the screen right after. Qt
// deletes children in the base class destructor, after the screen's own destructor body has run,
// so the adapter outlasts that body. A scope that is gone gives nullptr.
QWidget* setupWizard(QPointer<ServiceScope> services) {
    if (!services)
        return nullptr;
    auto* access = new VaultServiceAccess(&services->vaultService());
    auto* wizard = new SetupWizard(access, &services->biometricKeyService());
    access->setParent(wizard);
    // Only the wizard gets the sync service, for restoring; the unlock screen works with the vault
    // access and the biometric keys alone.
    wizard->enableRestore(&services->syncService());
    return wizard;
}

QWidget* unlockScreen(QPointer<ServiceScope> services) {
    if (!services)
        return nullptr;
    auto* access = new VaultServiceAccess(&services->vaultService());
    auto* screen = new UnlockScreen(access, &services->biometricKeyService());
    access->setParent(screen);
    return screen;
}

QWidget* syncSettingsScreen(ServiceScope& scope) {
    SyncSettingsScreen::Options options;
    // A new own-cloud account gets a password of 20 characters of all four classes.
    options.generatePassword = [] { return generatePassword(GeneratorConfig{}); };
    return new SyncSettingsScreen(&scope.syncService(), &scope.vaultService(), std::move(options));
}

// Shared by the "/home" route and the start gate. The shell sees vault and sync only through these
// hooks, each of which checks its QPointer when called, so a shell that outlives a service gets no
// banner, a "not unlocked" answer or a call without effect.
QWidget* homeShell(QPointer<VaultService> vault, QPointer<SyncService> sync) {
    HomeShellHooks hooks;
    hooks.makeBanner = [sync](QWidget* parent) -> QWidget* {
        if (!sync)
            return nullptr;
        auto* banner = new SyncAccountBanner(sync, parent);
        // The banner is also the context object, so the connection ends with it. The navigator is
        // looked up when the signal fires, from where the banner then sits; without one the
        // request does nothing.
        QObject::connect(banner, &SyncAccountBanner::openSyncRequested, banner, [banner] {
            if (Navigator* navigator = Navigator::of(banner))
                navigator->pushNamed(routes::sync);
        });
        return banner;
    };
    // A vault service that is gone counts as locked, so the shell gets false and not a stale true.
    hooks.isUnlockedWithData = [vault] { return vault && vault->isUnlockedWithData(); };
    hooks.lockAll = [vault] {
        if (vault)
            vault->lockAll();
    };
    hooks.onUserActivity = [vault] {
        if (vault)
            vault->onUserActivity();
    };
    hooks.clearClipboard = [] {
        runDetached(ClipboardService::clearNow(), QStringLiteral("ClipboardService.clearNow"));
    };
    return new HomeShell(std::move(hooks));
}

// The emergency screens' bearer token: the access token the own-cloud session holds.
EmergencySessionToken cloudSessionToken(QPointer<SyncAccount> account) {
    // The token is read anew at every call and not stored in the closure, so a screen gets the one
    // the session holds at that moment. Without an account, or without a token, the answer is
    // nullopt.
    return
        [account]() -> std::optional<QString> { return account ? account->cloudClient().accessToken() : std::nullopt; };
}

// Tests the stored type itself and does not let QVariant convert: a number is refused although it
// could be turned into text, and so is a missing argument. An empty string has the right type and
// passes. The warning names the route, not the argument.
std::optional<QString> requiredText(const RouteSettings& settings) {
    if (settings.argument.typeId() != QMetaType::QString) {
        qWarning().noquote() << "Route" << settings.name << "needs the entry id as text";
        return std::nullopt;
    }
    return settings.argument.toString();
}

}  // namespace

// The factories are only stored here; each asks the scope for its services when it runs. They hold
// a QPointer because a captured reference parameter would tie them to the caller's object with no
// way to notice its end.
QHash<QString, Navigator::RouteFactory> namedRoutes(ServiceScope& scope) {
    QPointer<ServiceScope> services(&scope);
    return {
        {routes::home,
         [services]() -> QWidget* {
             VaultService& vault = services->vaultService();
             QPointer<SyncService> sync(&services->syncService());
             // The gate gets the screens to choose from and a callback that starts the sync. The
             // callback has its own QPointer to the sync service, so it does nothing once that
             // service is gone.
             return new StartGate(vault, startScreens(*services), [sync] {
                 if (sync)
                     runDetached(sync->syncAfterUnlock(), QStringLiteral("syncAfterUnlock"));
             });
         }},
        {routes::setup, [services] { return setupWizard(services); }},
        {routes::unlock, [services] { return unlockScreen(services); }},
        {routes::homeShell, [services] { return homeShell(&services->vaultService(), &services->syncService()); }},
        {routes::entryNew, [services] { return createEntryEditScreen(&services->vaultService(), std::nullopt); }},
        {routes::sync, [services] { return syncSettingsScreen(*services); }},
        {routes::import, [services] { return new ImportScreen(services->vaultService()); }},
        {routes::breachCheck, [services] { return createBreachCheckScreen(&services->vaultService()); }},
    };
}

// Compares the name with one route after the other; nullptr means that no page was made. An entry
// route whose argument requiredText refuses ends the same way, but with a warning in the log.
QWidget* generateRoute(ServiceScope& scope, const RouteSettings& settings) {
    if (settings.name == routes::sharing)
        return createVaultSharingScreen(scope, settings);  // the optional argument: an invitation code
    if (settings.name == routes::forgotPassword)
        return createForgotPasswordScreen(scope);
    if (settings.name == routes::feedback)
        return new FeedbackScreen(std::make_shared<CloudFeedbackClient>(&scope.syncService().account()));
    if (settings.name == routes::entryDetail) {
        const std::optional<QString> id = requiredText(settings);
        return id ? createEntryDetailScreen(&scope.vaultService(), *id) : nullptr;
    }
    // The same editor as "/entry/new": there nullopt stands for a new entry, here the id selects
    // an existing one.
    if (settings.name == routes::entryEdit) {
        const std::optional<QString> id = requiredText(settings);
        return id ? createEntryEditScreen(&scope.vaultService(), *id) : nullptr;
    }
    return nullptr;
}

StartGate::Screens startScreens(ServiceScope& scope) {
    QPointer<ServiceScope> services(&scope);
    QPointer<VaultService> vault(&scope.vaultService());
    QPointer<SyncService> sync(&scope.syncService());
    // Filled by position: setup wizard, unlock screen, home shell. The three callables look alike,
    // so their order must keep to the members of StartGate::Screens.
    return {[services] { return setupWizard(services); }, [services] { return unlockScreen(services); },
            [vault, sync] { return homeShell(vault, sync); }};
}

// Fills two parts of the current Environment: the hooks of the deferred start-up checks and the
// table of tab factories. No tab is built here; a factory makes its page when it is called with a
// parent.
void registerHomeTabs(ServiceScope& scope) {
    Environment& environment = Environment::current();
    // The reference matters: with a plain auto the hooks would go into a copy and the
    // environment's part would stay empty. The same holds for the tab table below.
    auto& checks = environment.part<DeferredStartupChecks::Hooks>();
    checks.updateCheck = [](QWidget* shell, std::function<bool()> stillShown) {
        return UpdateChecks::_autoCheckForUpdate(shell, std::move(stillShown));
    };
    // The prompt is a coroutine, so it is started detached and the hook returns nothing, while the
    // update check hands its result back to the caller. Both pass stillShown on, so that they can
    // ask later whether the shell is still up.
    checks.extensionPrompt = [](QWidget* shell, std::function<bool()> stillShown) {
        runDetached(ExtensionPrompt::_maybeShowExtensionPrompt(shell, std::move(stillShown)),
                    QStringLiteral("_maybeShowExtensionPrompt"));
    };
    HomeTabFactories& tabs = environment.part<HomeTabFactories>();
    // Captured by the three factories that follow. Each tests it when called and returns nullptr
    // instead of a page over a service that no longer exists.
    QPointer<VaultService> vault(&scope.vaultService());
    // The vault list's pull starts nothing: the debounce after each save and the unlock already
    // keep the vault in step.
    tabs.set(HomeTab::vault,
             [vault](QWidget* parent) -> QWidget* { return vault ? createVaultListTab(vault, parent) : nullptr; });
    tabs.set(HomeTab::otp,
             [vault](QWidget* parent) -> QWidget* { return vault ? createOtpTab(vault, parent) : nullptr; });
    tabs.set(HomeTab::generator,
             [vault](QWidget* parent) -> QWidget* { return vault ? createGeneratorTab(vault, parent) : nullptr; });
    QPointer<ServiceScope> services(&scope);
    tabs.set(HomeTab::settings, [services](QWidget* parent) -> QWidget* {
        if (!services)
            return nullptr;
        SettingsTabHooks hooks;
        // Checks the scope a second time: the tab was built while it existed, but this dialog is
        // asked for later.
        hooks.recoverySettingsDialog = [services](QWidget* dialogParent) -> QDialog* {
            if (!services)
                return nullptr;
            return createRecoverySettingsDialog(*services, dialogParent);
        };
        QPointer<VaultService> vault(&services->vaultService());
        // The export and the backup below run as detached coroutines, so the hook does not hand
        // back their result. They take the QPointer itself, which lets them notice a vault service
        // that ends while a dialog is open.
        hooks.exportVault = [vault](QWidget* context) {
            runDetached(ExportFormatSheet::run(context, vault, ExportDialogs::standard()), QStringLiteral("export"));
        };
        hooks.backupAllVaults = [vault](QWidget* context) {
            runDetached(_exportAllVaults(context, vault, ExportDialogs::standard()), QStringLiteral("exportAll"));
        };
        return createSettingsTab(*services, std::move(hooks), parent);
    });
}

// A hook the caller has set is kept; only empty ones get a default. The recovery dialog, the
// export and the backup of all vaults get none here: registerHomeTabs sets those before it calls
// this.
QWidget* createSettingsTab(ServiceScope& scope, SettingsTabHooks hooks, QWidget* parent) {
    QPointer<VaultService> vault(&scope.vaultService());
    if (!hooks.categoryEditorDialog) {
        hooks.categoryEditorDialog = [vault](QWidget* dialogParent, std::function<void()> onSaved) -> QDialog* {
            return vault ? createCategoryEditorDialog(vault, std::move(onSaved), dialogParent) : nullptr;
        };
    }
    QPointer<SyncAccount> account(&scope.syncService().account());
    if (!hooks.emergencyContactsScreen) {
        hooks.emergencyContactsScreen = [vault, account]() -> QWidget* {
            return new EmergencyContactsScreen(cloudSessionToken(account), vault);
        };
    }
    if (!hooks.emergencyInvitesScreen)
        hooks.emergencyInvitesScreen = [account]() -> QWidget* {
            return new EmergencyInvitesScreen(cloudSessionToken(account));
        };
    // The status is worked out from the bridge at each call, so the row and the dialog show the
    // present state and not the one from when the tab was built.
    if (!hooks.browserBridgeStatus)
        hooks.browserBridgeStatus = [] { return BridgeStatus::of(BrowserBridge::instance()).statusLine(); };
    if (!hooks.showBrowserBridgeStatus) {
        hooks.showBrowserBridgeStatus = [](QWidget* context) {
            BridgeStatusDialog::openFor(context, BridgeStatus::of(BrowserBridge::instance()));
        };
    }
    if (!hooks.crashReportsEnabled)
        hooks.crashReportsEnabled = [] { return CrashReporter::instance().isEnabled(); };
    if (!hooks.setCrashReportsEnabled)
        hooks.setCrashReportsEnabled = [](bool value) { return CrashReporter::instance().setEnabled(value); };
    // Both hooks share one ManualUpdateCheck, so the dialog works on the object that did the
    // check; the shared_ptr keeps it alive as long as either hook exists. An empty
    // checkForNewerVersion therefore sets showUpdateDialog as well, even over one the caller
    // passed in.
    if (!hooks.checkForNewerVersion) {
        auto manual = std::make_shared<ManualUpdateCheck>();
        hooks.checkForNewerVersion = [manual] { return ManualUpdateCheck::check(manual); };
        hooks.showUpdateDialog = [manual](QWidget* context) { return ManualUpdateCheck::showDialog(manual, context); };
    }
    // The tab's constructor takes the operations by reference, so they come first and get the tab
    // as parent afterwards. They must live as long as the tab does.
    auto* operations = new ServiceVaultOperations(&scope.vaultService(), sharingCloudOf(scope.syncService()));
    auto* tab =
        new SettingsTab(*operations, scope.biometricKeyService(), scope.themeController(), std::move(hooks), parent);
    operations->setParent(tab);
    return tab;
}

// Needs no unlocked vault to be built. The two extra tabs are given as creators and take neither
// scope nor vault; the operations object becomes a child of the screen, as in the settings tab.
QWidget* createForgotPasswordScreen(ServiceScope& scope, QWidget* parent) {
    auto* operations = new ServiceVaultOperations(&scope.vaultService(), sharingCloudOf(scope.syncService()));
    ForgotPasswordScreen::OtherTabs tabs;
    tabs.emergencyRecovery = [] { return new EmergencyRecoveryScreen; };
    tabs.cloudResetRequest = [] { return new CloudResetRequestScreen(); };
    auto* screen = new ForgotPasswordScreen(*operations, std::move(tabs), parent);
    operations->setParent(screen);
    return screen;
}

}  // namespace lockmere
