#include "app/shell/startup/StartUp.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/vault/VaultService.h"
#include "app/integration/autofill/AutofillLink.h"
#include "app/integration/crash/CrashReporter.h"
#include "app/platform/Environment.h"
#include "app/platform/links/DeepLinkSource.h"
#include "app/platform/links/IncomingLink.h"
#include "app/platform/links/LinkInstanceChannel.h"
#include "app/shell/ShellLog.h"
#include "app/shell/frame/DeepLinkRouter.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/frame/VaultApp.h"
#include "app/shell/startup/HostWindow.h"
#include "app/shell/startup/VaultFolderLock.h"
#include "app/shell/window/TrayWindowController.h"
#include "app/sync/SyncService.h"
#include "app/ui/navigation/FrameworkErrors.h"
#include "app/ui/review/ReviewPromptService.h"
#include "app/ui/theme/ThemeController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace lockmere {

namespace {

// A guarded step drops its error: nothing is shown and nothing is reported.
void dropped(const char* step, std::exception_ptr error) {
    logFailure(lcShell(), QStringLiteral("Start-up step ") + QString::fromLatin1(step), error);
}

QCoro::Task<void> recordFirstOpenQuietly() {
    try {
        co_await ReviewPromptService::recordFirstOpen();
    } catch (...) {
        dropped("recordFirstOpen", std::current_exception());
    }
}

void reportToCrashReporter(std::exception_ptr error, const QString& context) {
    CrashReporter::instance().report(error, context);
}

// Held from the start until the process ends.
std::unique_ptr<VaultFolderLock>& folderLock() {
    static std::unique_ptr<VaultFolderLock> lock;
    return lock;
}

// Raises the window a later start asked for: through the window controller once the window is
// set up (it also brings it back from the tray); before that the window is about to show anyway.
void showMainWindow() {
    qInfo().noquote() << "[DeepLinks] another start asked for the window";
    TrayWindowController* controller = TrayWindowController::current();
    if (!controller || !controller->isInitialised())
        return;
    runDetached(controller->restoreWindow(), QStringLiteral("restoreWindow"));
}

}  // namespace

QCoro::Task<ServiceScope*> runStartUp(QWidget* mainWindow, StartUpSteps steps) {
    // 1. The toolkit: everything below needs the application object.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("runStartUp needs a QApplication");

    // 2.-4. Error reporting: the crash reporter starts on its own; errors caught while screen
    // elements are built are presented, then reported (the error view stands in for them).
    runDetached(CrashReporter::instance().init(), QStringLiteral("CrashReporter.init"));
    Environment::current().part<FrameworkErrors::HookSlot>().hook = [](std::exception_ptr error,
                                                                       const QString& context) {
        FrameworkErrors::present(error, context);
        reportToCrashReporter(error, context);
    };

    // 5. The long-lived services.
    AppServices services = AppServices::create();
    QPointer<QWidget> window(mainWindow);

    // 6. Theme mode. Guarded like the steps after it: an unreadable preference keeps the
    // default (dark) instead of leaving the program without a window.
    try {
        co_await services.theme->loadThemeMode();
    } catch (...) {
        dropped("loadThemeMode", std::current_exception());
    }

    // 7. Registry, last active vault, first state.
    try {
        co_await services.vault->initialize();
    } catch (...) {
        dropped("VaultService.initialize", std::current_exception());
    }

    // 8. The saved sync provider (connects in the background).
    try {
        co_await services.sync->restoreProvider();
    } catch (...) {
        dropped("restoreProvider", std::current_exception());
    }

    // 9. The features follow what the vault service announces: every save schedules a sync,
    // autofill gets the open vault's entries and forgets them on lock.
    linkSyncAndVault(*services.sync, *services.vault);
    linkAutofillAndVault(*services.vault);

    // 10. The service scope with the root view, as soon as the vault state is known: the window
    // is mapped by now, and its first frame must show the start screen, not wait for the tray,
    // the keyring and the bridge below.
    if (!window)
        throw std::logic_error("the main window is gone");
    auto* scope = new ServiceScope(std::move(services));
    auto* root = new VaultApp(*scope, scope);
    scope->setChild(root);
    // 11. Links: the one the program started with, and those later starts hand over.
    startDeepLinks(scope->syncService(), scope->vaultService(), *root->navigator());
    if (!window->layout()) {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    window->layout()->addWidget(scope);
    QPointer<ServiceScope> guard(scope);

    // 12. Window, tray and power message. The lock callback comes first and on its own: a
    // window or tray that cannot be set up must not leave a suspend without a lock.
    try {
        if (steps.setLockCallback) {
            QPointer<VaultService> vault(&scope->vaultService());
            steps.setLockCallback([vault] {
                if (vault)
                    vault->lockAll();
            });
        }
    } catch (...) {
        dropped("setLockCallback", std::current_exception());
    }
    try {
        if (steps.initDesktopWindow)
            co_await steps.initDesktopWindow(window);
    } catch (...) {
        dropped("initDesktopWindow", std::current_exception());
    }

    // 13. Browser bridge.
    try {
        if (steps.startBrowserBridge && guard)
            co_await steps.startBrowserBridge(scope->vaultService(), scope->biometricKeyService());
    } catch (...) {
        dropped("BrowserBridge.start", std::current_exception());
    }

    // 14. First start, for the review prompt.
    runDetached(recordFirstOpenQuietly(), QStringLiteral("recordFirstOpen"));

    if (!guard)
        throw std::logic_error("the main window is gone");
    co_return scope;
}

int appMain(const QStringList& arguments) {
    // Whatever the command line holds is a link (the desktop passes one): a start whose link
    // is refused does nothing else, and above all starts no program.
    const std::optional<QUrl> link = linkFromArguments(arguments);
    if (!arguments.isEmpty() && !link) {
        std::fprintf(stderr,
                     "lockmere: the link was refused (only lockmere: and https links of at most %d printable "
                     "characters, without blanks, user name or password); nothing was started.\n",
                     static_cast<int>(maxLinkBytes));
        return exitLinkRefused;
    }

    // One program per vault folder: a second start hands its link, or the wish to see the
    // window, to the program that holds the folder, and ends without a window.
    QString folder;
    try {
        folder = vaultBaseDirectory();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lockmere: the vault folder cannot be used: %s\n", e.what());
        return 1;
    }
    const QString socketPath = LinkInstanceChannel::socketPathFor(folder);
    auto& lock = folderLock();
    lock = std::make_unique<VaultFolderLock>(folder);
    if (!lock->tryLock()) {
        const qint64 holder = lock->holder();
        lock.reset();
        const bool handedOver =
            link ? LinkInstanceChannel::forward(socketPath, *link) : LinkInstanceChannel::askToShow(socketPath);
        if (!handedOver) {
            std::fprintf(stderr,
                         "lockmere: another Lockmere program (process %lld) holds the vault folder %s and did not "
                         "answer; this start ends.\n",
                         static_cast<long long>(holder), qUtf8Printable(folder));
            return exitFolderHeld;
        }
        qInfo().noquote() << (link ? "Link handed to the running instance." : "The running instance shows its window.");
        if (QWidget* window = HostWindow::mainWindow())
            window->setAttribute(Qt::WA_DontShowOnScreen);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return 0;
    }

    auto* channel = new LinkInstanceChannel(socketPath, qApp);
    if (!channel->listen())
        qWarning().noquote()
            << "[DeepLinks] another program answers on the link socket; links from other starts are off";
    DeepLinkSource::instance().setInitialLink(link);
    QObject::connect(channel, &LinkInstanceChannel::linkReceived, &DeepLinkSource::instance(),
                     &DeepLinkSource::deliver);
    // Every hand-over brings the window up, also from the tray: the user asked for the program
    // (a link while locked then waits behind the unlock screen).
    QObject::connect(channel, &LinkInstanceChannel::linkReceived, qApp, [] { showMainWindow(); });
    QObject::connect(channel, &LinkInstanceChannel::showRequested, qApp, [] { showMainWindow(); });

    // The version ("<version>+<build>") is the running shell program's own: it sets it as the
    // application version before it loads this module, and the settings, the feedback, the
    // crash reporter and the updater read it from there.
    // The guarded zone: whatever escapes an asynchronous step goes to the crash reporter.
    setDetachedErrorSink([](std::exception_ptr error, const QString& tag) { reportToCrashReporter(error, tag); });
    runDetached([]() -> QCoro::Task<void> { co_await runStartUp(HostWindow::mainWindow()); }(),
                QStringLiteral("runStartUp"));
    return 0;
}

}  // namespace lockmere
