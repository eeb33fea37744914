#include "app/shell/frame/VaultApp.h"

#include "app/core/vault/VaultService.h"
#include "app/integration/crash/BreadcrumbNavigatorObserver.h"
#include "app/integration/crash/CrashReporter.h"
#include "app/shell/frame/AppRoutes.h"
#include "app/shell/frame/Localization.h"
#include "app/shell/frame/LockReset.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/sync/SyncService.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/UserActivityFilter.h"
#include "app/ui/theme/AppTheme.h"
#include "app/ui/theme/ThemeController.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kSyncNoticeMs = 8000;

}  // namespace

VaultApp::VaultApp(ServiceScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("vaultApp"));
    markOverlayRoot(this);
    installGermanLocale();
    applyTheme();
    connect(&scope_.themeController(), &ThemeController::changed, this, &VaultApp::applyTheme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new Navigator(this);
    navigator_->setObserver(CrashReporter::instance().navigatorObserver());
    navigator_->setRoutes(namedRoutes(scope_));
    navigator_->setRouteGenerator([this](const RouteSettings& settings) { return generateRoute(scope_, settings); });
    layout->addWidget(navigator_);
    snackbars_ = new SnackbarHost(this);

    // Every pointer-down anywhere in the program restarts the auto-lock timer while a vault is
    // unlocked (the vault service checks the state).
    QPointer<VaultService> vault(&scope_.vaultService());
    activity_ = new UserActivityFilter(
        [vault] {
            if (vault)
                vault->onUserActivity();
        },
        this);

    // Before the start gate exists: on a lock the pages, sheets and dialogs are emptied while
    // the home shell is still up, then the gate swaps it for the unlock screen.
    new LockReset(scope_.vaultService(), this, navigator_, this);

    // What a sync run tells the user once (changes of two devices merged, a company vault set
    // aside) shows wherever the user is.
    connect(&scope_.syncService(), &SyncService::notice, this,
            [this](const QString&, const QString& message) { showSnackbar(this, message, kSyncNoticeMs); });

    registerHomeTabs(scope_);
    navigator_->pushNamed(routes::home);
}

VaultApp::~VaultApp() = default;

VaultApp* VaultApp::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* app = qobject_cast<VaultApp*>(const_cast<QWidget*>(w)))
            return app;
    }
    return nullptr;
}

void VaultApp::applyTheme() {
    applyAppTheme(themeModeIsDark(scope_.themeController().themeMode()) ? buildDarkTheme() : buildLightTheme());
}

}  // namespace lockmere
