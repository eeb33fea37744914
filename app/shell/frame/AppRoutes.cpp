#include "app/shell/frame/AppRoutes.h"

#include "app/core/async/Detached.h"
#include "app/core/vault/VaultService.h"
#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultServiceListSource.h"
#include "app/shell/clipboard/ClipboardService.h"
#include "app/shell/frame/PlaceholderScreen.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/home/HomeShell.h"
#include "app/shell/home/HomeTabs.h"
#include "app/shell/unlock/SetupWizard.h"
#include "app/shell/unlock/UnlockScreen.h"
#include "app/shell/unlock/VaultServiceAccess.h"
#include "app/shell/widgets/MaterialIcons.h"
#include "app/sync/SyncService.h"

#include <QDebug>

namespace lockmere {

namespace {

QWidget* setupWizard(QPointer<ServiceScope> services) {
    if (!services)
        return nullptr;
    auto* access = new VaultServiceAccess(&services->vaultService());
    auto* wizard = new SetupWizard(access, &services->biometricKeyService());
    access->setParent(wizard);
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
        {routes::setup, [services] { return setupWizard(services); }},
        {routes::unlock, [services] { return unlockScreen(services); }},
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
    if (settings.name == routes::forgotPassword)
        return new PlaceholderScreen(QStringLiteral("ForgotPasswordScreen"), QStringLiteral("Passwort vergessen?"),
                                     icons::lockOutline);
    if (settings.name == routes::feedback)
        return new PlaceholderScreen(QStringLiteral("FeedbackScreen"), QStringLiteral("Feedback senden"),
                                     icons::feedback);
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
    QPointer<ServiceScope> services(&scope);
    QPointer<VaultService> vault(&scope.vaultService());
    return {[services] { return setupWizard(services); }, [services] { return unlockScreen(services); },
            [vault] { return homeShell(vault); }};
}

void registerHomeTabs(ServiceScope& scope) {
    QPointer<VaultService> vault(&scope.vaultService());
    HomeTabPages::setFactory(HomeTab::vault, [vault](QWidget* parent) -> QWidget* {
        return vault ? createVaultListTab(vault, parent) : nullptr;
    });
}

}  // namespace lockmere
