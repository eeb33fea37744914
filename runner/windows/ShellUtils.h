#pragma once

#include <string>
#include <vector>

// UTF-8 of a wide text: "" for null and for input that is not valid UTF-16 (a lone surrogate);
// otherwise the strict conversion, without a terminating zero.
std::string utf8FromUtf16(const wchar_t* utf16);

// The program's command-line arguments after the program name, split with the Windows rules,
// each as UTF-8.
std::vector<std::string> getCommandLineArguments();

// A new console for a program started under a debugger without one: standard output and
// standard error are reopened on it.
void createAndAttachConsole();

// The folder of the running program, with a trailing backslash.
std::wstring programFolder();
