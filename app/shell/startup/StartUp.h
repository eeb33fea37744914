#pragma once

#include <QPointer>
#include <QStringList>

#include <qcorotask.h>

#include <functional>

class QWidget;

namespace lockmere {

class BiometricKeyService;
class ServiceScope;
class VaultService;

// The steps of the start-up that reach outside the module (window and tray, the browser
// bridge). The defaults are the real ones; tests replace them.
struct StartUpSteps {
    // Window, tray and power-message set-up.
    std::function<QCoro::Task<void>(QWidget* mainWindow)> initDesktopWindow;
    // Hands the window controller the callback that the power message "suspend" runs.
    std::function<void(std::function<void()> lockCallback)> setLockCallback;
    std::function<QCoro::Task<void>(VaultService&, BiometricKeyService&)> startBrowserBridge;

    static StartUpSteps defaults();
};

// The start-up body. In this order: checks the toolkit; starts the crash reporter's
// initialisation (not awaited) and installs the framework error hook; creates the services;
// loads the theme mode; initialises the vault service; restores the sync provider; links sync
// and vault; attaches the service scope with the root view to `mainWindow` (the window's first
// frame shows the start screen) and starts the links; hands the window controller its lock
// callback, then sets up window, tray and power message; starts the browser bridge; records
// the first start for the review prompt (not awaited). From the theme load on, every step
// catches its own errors and start-up goes on (the theme then stays dark). Returns the
// attached scope.
QCoro::Task<ServiceScope*> runStartUp(QWidget* mainWindow, StartUpSteps steps = StartUpSteps::defaults());

// What appMain returns when this start ends at once (the shell program ends with it).
inline constexpr int exitLinkRefused = 2;  // the command line holds no acceptable link
inline constexpr int exitFolderHeld = 3;   // another program holds the vault folder and did not answer

// The module's `main`. A start whose arguments hold no acceptable link says so on standard
// error and returns exitLinkRefused. The start that takes the vault folder's lock is the
// program: it listens for later starts, keeps its own link for the root view, installs the
// handler that passes every error escaping an asynchronous step to the crash reporter, and
// starts runStartUp on the host window. Any other start hands its link (or the wish to see
// the window) to the program that holds the folder and ends with 0, or, when that one does
// not answer, says so on standard error and returns exitFolderHeld (1 when the vault folder
// cannot be made at all).
int appMain(const QStringList& arguments = {});

}  // namespace lockmere
