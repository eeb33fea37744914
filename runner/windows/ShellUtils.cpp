/*
 * Start-up helpers for runShellProgram: the console, the arguments as UTF-8 and the program's
 * folder, from which the data folder is located. Failures show up as empty results, not
 * exceptions.
 */
#include "ShellUtils.h"

#include "engine/lockmere_engine.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

std::string utf8FromUtf16(const wchar_t* utf16) {
    if (!utf16)
        return {};
    // -1: the input ends at its zero, which the reported length counts.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, nullptr, 0, nullptr, nullptr);
    // 0 means the conversion failed and 1 means only the terminator, so both give "".
    if (length <= 1)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, utf8.data(), length, nullptr, nullptr) == 0)
        return {};
    utf8.resize(static_cast<size_t>(length) - 1);
    return utf8;
}

std::vector<std::string> getCommandLineArguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    // Index 0 is the program name. An argument that cannot be converted stays as "", so later ones
    // keep their positions.
    for (int i = 1; i < count; ++i)
        result.push_back(utf8FromUtf16(arguments[i]));
    // The array and its strings are one block, freed with a single call after copying.
    LocalFree(arguments);
    return result;
}

void createAndAttachConsole() {
    if (!AllocConsole())
        return;
    FILE* stream = nullptr;
    if (_wfreopen_s(&stream, L"CONOUT$", L"w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (_wfreopen_s(&stream, L"CONOUT$", L"w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // Brings the C++ streams, and then the engine's output, in line with the reopened handles.
    std::ios::sync_with_stdio();
    LmResyncOutputStreams();
}

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and so on, until it fits.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
