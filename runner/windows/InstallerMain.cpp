// Entry function of `tandrel_installer`, the shell of the separate installer application.

#include "ShellMain.h"
#include "engine/lockmere_plugins.h"

namespace {

void registerPlugins(LmEngineRef engine) {
    ScreenInfoPluginRegister(LmEngineGetPluginRegistrar(engine, "ScreenInfoPlugin"));
    WindowManagerPluginRegister(LmEngineGetPluginRegistrar(engine, "WindowManagerPlugin"));
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    return runShellProgram(ShellProgramSpec{L"Tandrel Installer", {700, 520}, {registerPlugins, false, false}});
}
