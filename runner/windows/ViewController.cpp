/*
 * Wraps the engine's C handle in an owning object. The constructor turns an EngineProject into the
 * engine's property struct and creates the controller; a failed creation leaves a null handle,
 * which the other methods check, so callers test engine() and viewWindow() rather than catch an
 * exception.
 */
#include "ViewController.h"

#include <vector>

ViewController::ViewController(int width, int height, const EngineProject& project) {
    // These arrays only borrow the project's strings, so neither they nor the project may change
    // or go away before the create call.
    std::vector<const char*> arguments;
    for (const std::string& argument : project.entryPointArguments)
        arguments.push_back(argument.c_str());
    std::vector<const char*> options;
    for (const std::string& option : project.startOptions)
        options.push_back(option.c_str());
    LmEngineProperties properties{};
    properties.structSize = sizeof(properties);
    properties.assetsPath = project.assetsPath.c_str();
    properties.icuDataPath = project.icuDataPath.c_str();
    properties.moduleLibraryPath = project.moduleLibraryPath.c_str();
    // An unset entry point is passed as null, not as an empty name; fromDataFolder leaves it
    // unset.
    properties.entryPoint = project.entryPoint.empty() ? nullptr : project.entryPoint.c_str();
    properties.entryPointArgc = static_cast<int>(arguments.size());
    properties.entryPointArgv = arguments.empty() ? nullptr : arguments.data();
    properties.startOptionCount = static_cast<int>(options.size());
    properties.startOptions = options.empty() ? nullptr : options.data();
    controller_ = LmViewControllerCreate(width, height, &properties);
}

ViewController::~ViewController() {
    if (controller_)
        LmViewControllerDestroy(controller_);
}

LmEngineRef ViewController::engine() const { return controller_ ? LmViewControllerGetEngine(controller_) : nullptr; }

// Null both when the controller is missing and when it has no view, so one check covers both.
HWND ViewController::viewWindow() const {
    if (!controller_)
        return nullptr;
    LmViewRef view = LmViewControllerGetView(controller_);
    return view ? LmViewGetHWND(view) : nullptr;
}

void ViewController::forceRedraw() {
    if (controller_)
        LmViewControllerForceRedraw(controller_);
}

std::optional<LRESULT> ViewController::handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                                LPARAM lparam) {
    LRESULT result = 0;
    // The result counts only when the engine reports the message as handled. The optional keeps a
    // handled result of 0 apart from "not handled", which lets the window go on with its own
    // processing.
    if (controller_ && LmViewControllerHandleTopLevelWindowProc(controller_, window, message, wparam, lparam, &result))
        return result;
    return std::nullopt;
}
