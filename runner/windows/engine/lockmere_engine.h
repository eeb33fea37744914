#pragma once

// The embedding interface of the UI engine on Windows, as the shell programs use it: an
// engine started from a project folder inside a view controller, the view's native window,
// a messenger for channel messages, per-plug-in registrars, a next-frame callback, forced
// redraws, pre-handling of top-level window messages, system font reload and monitor DPI.
// The engine library exports these functions; plug-in libraries export one registration
// function each, taking a registrar.

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#ifdef LOCKMERE_ENGINE_IMPLEMENTATION
#define LOCKMERE_ENGINE_EXPORT __declspec(dllexport)
#else
#define LOCKMERE_ENGINE_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LmEngine_* LmEngineRef;
typedef struct LmViewController_* LmViewControllerRef;
typedef struct LmView_* LmViewRef;
typedef struct LmMessenger_* LmMessengerRef;
typedef struct LmPluginRegistrar_* LmPluginRegistrarRef;

// What the engine is started with. Texts are owned by the caller and read during the call.
typedef struct {
    size_t structSize;
    const wchar_t* assetsPath;
    const wchar_t* icuDataPath;
    const wchar_t* moduleLibraryPath;
    // Entry point of the application module; null for the default one.
    const char* entryPoint;
    int entryPointArgc;
    const char** entryPointArgv;
    int startOptionCount;
    const char** startOptions;
} LmEngineProperties;

// Starts an engine with a view of the given physical size; null when the engine cannot run.
// A controller whose view could not be made still has an engine (and vice versa).
LOCKMERE_ENGINE_EXPORT LmViewControllerRef LmViewControllerCreate(int width, int height,
                                                                  const LmEngineProperties* properties);
// Shuts the engine down and destroys the view.
LOCKMERE_ENGINE_EXPORT void LmViewControllerDestroy(LmViewControllerRef controller);
LOCKMERE_ENGINE_EXPORT LmEngineRef LmViewControllerGetEngine(LmViewControllerRef controller);
LOCKMERE_ENGINE_EXPORT LmViewRef LmViewControllerGetView(LmViewControllerRef controller);
// Schedules a frame even when nothing changed.
LOCKMERE_ENGINE_EXPORT void LmViewControllerForceRedraw(LmViewControllerRef controller);
// Offers a message of the top-level window to the engine first; true when it handled it
// (its answer is then in `result`).
LOCKMERE_ENGINE_EXPORT bool LmViewControllerHandleTopLevelWindowProc(LmViewControllerRef controller, HWND window,
                                                                     UINT message, WPARAM wparam, LPARAM lparam,
                                                                     LRESULT* result);

LOCKMERE_ENGINE_EXPORT HWND LmViewGetHWND(LmViewRef view);

LOCKMERE_ENGINE_EXPORT void LmEngineReloadSystemFonts(LmEngineRef engine);
LOCKMERE_ENGINE_EXPORT LmPluginRegistrarRef LmEngineGetPluginRegistrar(LmEngineRef engine, const char* pluginName);
LOCKMERE_ENGINE_EXPORT LmMessengerRef LmEngineGetMessenger(LmEngineRef engine);
// Calls `callback` once after the engine's next frame.
LOCKMERE_ENGINE_EXPORT void LmEngineSetNextFrameCallback(LmEngineRef engine, void (*callback)(void* userData),
                                                         void* userData);

// Sends a one-way message (no reply) on a channel; false when the engine cannot take it.
LOCKMERE_ENGINE_EXPORT bool LmMessengerSend(LmMessengerRef messenger, const char* channel, const uint8_t* message,
                                            size_t size);

LOCKMERE_ENGINE_EXPORT UINT LmGetDpiForMonitor(HMONITOR monitor);
// Re-synchronises the engine's output streams after the process's console changed.
LOCKMERE_ENGINE_EXPORT void LmResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif
