// Stand-ins of the platform plug-ins for the shell programs' tests: each registration logs
// the plug-in's name (see TestLog.h).

#define LOCKMERE_PLUGINS_IMPLEMENTATION
#include "engine/lockmere_plugins.h"
#include "test_engine/TestLog.h"

extern "C" {

void AppLinksPluginRegister(LmPluginRegistrarRef) { testLog("plugin app links"); }
void ProtectedStoragePluginRegister(LmPluginRegistrarRef) { testLog("plugin protected storage"); }
void UserVerificationPluginRegister(LmPluginRegistrarRef) { testLog("plugin user verification"); }
void ScreenInfoPluginRegister(LmPluginRegistrarRef) { testLog("plugin screen information"); }
void ShareSheetPluginRegister(LmPluginRegistrarRef) { testLog("plugin share sheet"); }
void TrayPluginRegister(LmPluginRegistrarRef) { testLog("plugin tray"); }
void UrlLauncherPluginRegister(LmPluginRegistrarRef) { testLog("plugin url launcher"); }
void WindowManagerPluginRegister(LmPluginRegistrarRef) { testLog("plugin window manager"); }

}  // extern "C"
