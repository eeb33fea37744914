#include "app/shell/frame/AppRoutes.h"

#include "app/core/async/Detached.h"
#include "app/core/vault/VaultService.h"
#include "app/entries/categories/CategoryEditorDialog.h"
#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultServiceListSource.h"
#include "app/entries/source/VaultServiceEntrySource.h"
#include "app/shell/clipboard/ClipboardService.h"
#include "app/shell/feedback/CloudFeedbackClient.h"
#include "app/shell/feedback/FeedbackScreen.h"
#include "app/shell/frame/PlaceholderScreen.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/home/HomeTabs.h"
#include "app/shell/password/ForgotPasswordScreen.h"
#include "app/shell/settings/SettingsTab.h"
#include "app/shell/vaults/ServiceVaultOperations.h"
#include "app/shell/widgets/MaterialIcons.h"
#include "app/sync/SyncService.h"

#include <QDebug>

namespace lockmere {

namespace {

QWidget* setupWizard() {
    return new PlaceholderScreen(QStringLiteral("SetupWizard"), QStringLiteral("Tresor einrichten"), icons::lock);
}

QWidget* unlockScreen() {
    return new PlaceholderScreen(QStringLiteral("UnlockScreen"), QStringLiteral("Tresor entsperren"),
                                 icons::lockOutline);
}

QWidget* homeShell(QPointer<VaultService> vault) {
    HomeShellHooks hooks;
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

std::optional<QString> requiredText(const RouteSettings& settings) {
    if (settings.argument.typeId() != QMetaType::QString) {
        qWarning().noquote() << "Route" << settings.name << "needs the entry id as text";
        return std::nullopt;
    }
    return settings.argument.toString();
}

}  // namespace

QHash<QString, Navigator::RouteFactory> namedRoutes(ServiceScope& scope) {
    QPointer<ServiceScope> services(&scope);
    return {
        {routes::home,
         [services]() -> QWidget* {
             VaultService& vault = services->vaultService();
             QPointer<SyncService> sync(&services->syncService());
             return new StartGate(vault, startScreens(*services), [sync] {
                 if (sync)
                     runDetached(sync->syncAfterUnlock(), QStringLiteral("syncAfterUnlock"));
             });
         }},
        {routes::setup, setupWizard},
        {routes::unlock, unlockScreen},
        {routes::homeShell, [services] { return homeShell(&services->vaultService()); }},
        {routes::entryNew,
         [] {
             return new PlaceholderScreen(QStringLiteral("EntryEditScreen"), QStringLiteral("Neuer Eintrag"),
                                          icons::add);
         }},
        {routes::sync,
         [] {
             return new PlaceholderScreen(QStringLiteral("SyncSettingsScreen"), QStringLiteral("Sync"),
                                          icons::cloudQueue);
         }},
        {routes::import,
         [] {
             return new PlaceholderScreen(QStringLiteral("ImportScreen"), QStringLiteral("Importieren"), icons::folder);
         }},
        {routes::breachCheck,
         [] {
             return new PlaceholderScreen(QStringLiteral("BreachCheckScreen"), QStringLiteral("Passwort-Prüfung"),
                                          icons::shield);
         }},
    };
}

QWidget* generateRoute(const RouteSettings& settings) {
    if (settings.name == routes::sharing) {
        // The invitation code is optional; the sharing screen takes it when there is one.
        return new PlaceholderScreen(QStringLiteral("VaultSharingScreen"), QStringLiteral("Vault-Sharing"),
                                     icons::group);
    }
    if (settings.name == routes::feedback) {
        // The route generator has no scope of its own: the program's one gives the sync service.
        ServiceScope* scope = ServiceScope::of(nullptr);
        return new FeedbackScreen(std::make_shared<CloudFeedbackClient>(scope ? &scope->syncService() : nullptr));
    }
    if (settings.name == routes::entryDetail) {
        if (!requiredText(settings))
            return nullptr;
        return new PlaceholderScreen(QStringLiteral("EntryDetailScreen"), QStringLiteral("Eintrag"), icons::key);
    }
    if (settings.name == routes::entryEdit) {
        if (!requiredText(settings))
            return nullptr;
        return new PlaceholderScreen(QStringLiteral("EntryEditScreen"), QStringLiteral("Eintrag bearbeiten"),
                                     icons::edit);
    }
    return nullptr;
}

StartGate::Screens startScreens(ServiceScope& scope) {
    QPointer<VaultService> vault(&scope.vaultService());
    return {setupWizard, unlockScreen, [vault] { return homeShell(vault); }};
}

void registerHomeTabs(ServiceScope& scope) {
    QPointer<VaultService> vault(&scope.vaultService());
    HomeTabPages::setFactory(HomeTab::vault, [vault](QWidget* parent) -> QWidget* {
        return vault ? createVaultListTab(vault, parent) : nullptr;
    });
    QPointer<ServiceScope> services(&scope);
    HomeTabPages::setFactory(HomeTab::settings, [services](QWidget* parent) -> QWidget* {
        return services ? createSettingsTab(*services, {}, parent) : nullptr;
    });
}

QWidget* createSettingsTab(ServiceScope& scope, SettingsTabHooks hooks, QWidget* parent) {
    QPointer<VaultService> vault(&scope.vaultService());
    if (!hooks.categoryEditorDialog) {
        hooks.categoryEditorDialog = [vault](QWidget* dialogParent, std::function<void()> onSaved) -> QDialog* {
            return vault ? createCategoryEditorDialog(vault, std::move(onSaved), dialogParent) : nullptr;
        };
    }
    auto* operations = new ServiceVaultOperations(&scope.vaultService(), &scope.syncService());
    auto* tab =
        new SettingsTab(*operations, scope.biometricKeyService(), scope.themeController(), std::move(hooks), parent);
    operations->setParent(tab);
    return tab;
}

QWidget* createForgotPasswordScreen(ServiceScope& scope, QWidget* parent) {
    auto* operations = new ServiceVaultOperations(&scope.vaultService(), &scope.syncService());
    auto* screen = new ForgotPasswordScreen(*operations, {}, parent);
    operations->setParent(screen);
    return screen;
}

}  // namespace lockmere
