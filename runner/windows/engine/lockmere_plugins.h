#pragma once

// Registration functions of the platform plug-in libraries: each takes the registrar the
// engine handed out under the plug-in's registration name.

#include "engine/lockmere_engine.h"

#ifdef LOCKMERE_PLUGINS_IMPLEMENTATION
#define LOCKMERE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define LOCKMERE_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

LOCKMERE_PLUGIN_EXPORT void AppLinksPluginRegister(LmPluginRegistrarRef registrar);
LOCKMERE_PLUGIN_EXPORT void ProtectedStoragePluginRegister(LmPluginRegistrarRef registrar);
LOCKMERE_PLUGIN_EXPORT void UserVerificationPluginRegister(LmPluginRegistrarRef registrar);
LOCKMERE_PLUGIN_EXPORT void ScreenInfoPluginRegister(LmPluginRegistrarRef registrar);
LOCKMERE_PLUGIN_EXPORT void ShareSheetPluginRegister(LmPluginRegistrarRef registrar);
LOCKMERE_PLUGIN_EXPORT void TrayPluginRegister(LmPluginRegistrarRef registrar);
LOCKMERE_PLUGIN_EXPORT void UrlLauncherPluginRegister(LmPluginRegistrarRef registrar);
LOCKMERE_PLUGIN_EXPORT void WindowManagerPluginRegister(LmPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
