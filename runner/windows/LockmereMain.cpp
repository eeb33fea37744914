// Entry function of `lockmere`, the password manager's shell program.

#include "ShellMain.h"
#include "engine/lockmere_plugins.h"

namespace {

// Runs from EngineHostWindow::onWindowCreated, after the engine has started and before its view is
// attached to the window. Each plug-in gets the registrar requested under its own name.
void registerPlugins(LmEngineRef engine) {
    AppLinksPluginRegister(LmEngineGetPluginRegistrar(engine, "AppLinksPlugin"));
    ProtectedStoragePluginRegister(LmEngineGetPluginRegistrar(engine, "ProtectedStoragePlugin"));
    UserVerificationPluginRegister(LmEngineGetPluginRegistrar(engine, "UserVerificationPlugin"));
    ScreenInfoPluginRegister(LmEngineGetPluginRegistrar(engine, "ScreenInfoPlugin"));
    ShareSheetPluginRegister(LmEngineGetPluginRegistrar(engine, "ShareSheetPlugin"));
    TrayPluginRegister(LmEngineGetPluginRegistrar(engine, "TrayPlugin"));
    UrlLauncherPluginRegister(LmEngineGetPluginRegistrar(engine, "UrlLauncherPlugin"));
    WindowManagerPluginRegister(LmEngineGetPluginRegistrar(engine, "WindowManagerPlugin"));
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // The size is in logical pixels and is scaled by the monitor's DPI. The two flags are
    // powerChannel and excludeFromCapture, in that order.
    return runShellProgram(ShellProgramSpec{L"Lockmere", {480, 800}, {registerPlugins, true, true}});
}
