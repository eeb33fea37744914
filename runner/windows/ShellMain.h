#pragma once

#include "EngineHostWindow.h"

#include <string>

// One shell program: its window title and logical size and what its host window does.
struct ShellProgramSpec {
    std::wstring title;
    Win32Window::Size size;
    EngineHostOptions host;
};

// The body of both programs' entry functions: console, COM, the project from the "data"
// folder next to the program with the command-line arguments, the window at (100, 100) and
// the message loop. 1 when the window or the engine's view cannot be made, else 0.
int runShellProgram(const ShellProgramSpec& program);
