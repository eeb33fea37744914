#include "ShellMain.h"

#include "ShellUtils.h"

#include <objbase.h>

#include <memory>

int runShellProgram(const ShellProgramSpec& program) {
    // Output shows in the console the program was started from, or in a new one when it runs
    // under a debugger without a console.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        createAndAttachConsole();

    // Plug-ins may use COM on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::fromDataFolder(programFolder() + L"data");
    project.entryPointArguments = getCommandLineArguments();

    auto window = std::make_unique<EngineHostWindow>(project, program.host);
    if (!window->createWindow(program.title, Win32Window::Point{100, 100}, program.size)) {
        window.reset();
        CoUninitialize();
        return 1;
    }
    window->setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return 0;
}
