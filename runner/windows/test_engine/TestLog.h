#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// Appends one line to the file named by LOCKMERE_TEST_LOG (nothing when it is unset).
inline void testLog(const std::string& line) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCKMERE_TEST_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    FILE* file = _wfopen(path, L"ab");
    if (!file)
        return;
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

// The value of an environment variable as text; "" when unset.
inline std::string testSetting(const wchar_t* name) {
    char value[256];
    const DWORD length = GetEnvironmentVariableA(std::string(name, name + wcslen(name)).c_str(), value, sizeof value);
    return length == 0 || length >= sizeof value ? std::string() : std::string(value, length);
}
