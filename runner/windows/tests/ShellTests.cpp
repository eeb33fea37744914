// Tests of the Windows shell programs, run under wine by runner/windows/test.sh: the text and
// codec helpers, the programs' resources, and the programs themselves started against the
// test engine, whose log shows what they asked of it. Exit code 0 when every check holds.

#include "MessageChannel.h"
#include "NativeHostRegistry.h"
#include "ShellUtils.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the helper functions directly and the built programs as child processes, and counts failed
// checks in `failures`, which decides the exit code. For a program test, runProgram sets the
// environment that the child inherits, waits for its end and returns the exit code with the log
// lines; the test then compares lines and their order. The runs share one log file and this
// process's environment, so they must follow one another and not overlap. A failed check does not
// stop the tests. The registration test works on the current user's real registry keys and on a
// folder under the temporary path.
int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

// T is deduced from both values, so their types must be the same: callers write DWORD(0) or
// size_t(8), as a plain 0 or 8 would not compile. The type also needs operator<<.
template <typename T>
void checkEqual(const T& actual, const T& expected, const std::string& what) {
    std::ostringstream text;
    text << what << " (got \"" << actual << "\", expected \"" << expected << "\")";
    check(actual == expected, text.str());
}

std::wstring folder() { return programFolder(); }

std::wstring logPath() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"lockmere-shell-test.log";
}

std::vector<std::string> readLog() {
    std::ifstream in(logPath().c_str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    }
    return out;
}

// Compares whole lines and gives the first match. The -1 for a missing line is below every index,
// so order checks need a separate test that the line exists.
long indexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line)
            return static_cast<long>(i);
    }
    return -1;
}

struct Run {
    // Stays at this value when the program could not be started, so that a comparison with 0 or 1
    // fails too.
    DWORD exitCode = 0xffffffff;
    std::vector<std::string> log;
};

// Starts a program of this folder with the test engine's settings and waits for its end.
Run runProgram(const std::wstring& program, const std::wstring& arguments,
               const std::vector<std::pair<std::wstring, std::wstring>>& settings) {
    // The test engine appends to the log, so lines of an earlier run would otherwise be counted
    // again.
    DeleteFileW(logPath().c_str());
    SetEnvironmentVariableW(L"LOCKMERE_TEST_LOG", logPath().c_str());
    // The child inherits this process's environment; a null value removes the variable, so a
    // setting from the previous run does not carry over.
    for (const wchar_t* name :
         {L"LOCKMERE_TEST_SCENARIO", L"LOCKMERE_TEST_DPI", L"LOCKMERE_TEST_NO_VIEW", L"LOCKMERE_TEST_EARLY_SUSPEND"})
        SetEnvironmentVariableW(name, nullptr);
    for (const auto& [name, value] : settings)
        SetEnvironmentVariableW(name.c_str(), value.c_str());

    const std::wstring path = folder() + program;
    // Quoted, so that a folder with spaces stays one argument. The string is not const because
    // CreateProcessW may write into the command line buffer.
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    Run run;
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        check(false, "start " + utf8FromUtf16(program.c_str()));
        return run;
    }
    // Generous: the first start of a fresh wine prefix is slow.
    if (WaitForSingleObject(process.hProcess, 300000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        check(false, "program ended in time");
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.log = readLog();
    return run;
}

void testUtf8() {
    checkEqual(utf8FromUtf16(nullptr), std::string(), "utf8FromUtf16(null)");
    checkEqual(utf8FromUtf16(L""), std::string(), "utf8FromUtf16(empty)");
    // A surrogate without its partner is not valid UTF-16. The expected result is an empty string
    // for the whole text, not the remaining letter or a replacement character.
    const wchar_t loneHigh[] = {0xD800, L'a', 0};
    checkEqual(utf8FromUtf16(loneHigh), std::string(), "utf8FromUtf16(lone high surrogate)");
    const wchar_t loneLow[] = {L'a', 0xDC00, 0};
    checkEqual(utf8FromUtf16(loneLow), std::string(), "utf8FromUtf16(lone low surrogate)");
    // The literal is split before the e because a hex escape takes all the hex digits that follow:
    // \x9fe would be read as one character.
    checkEqual(utf8FromUtf16(L"Gr\u00fc\u00dfe \u20ac"),
               std::string("Gr\xc3\xbc\xc3\x9f"
                           "e \xe2\x82\xac"),
               "utf8FromUtf16(umlauts and euro)");
    // D83D and DD12 together are U+1F512 (0x10000 + 0x3D * 0x400 + 0x112), which takes four bytes
    // in UTF-8.
    const wchar_t pair[] = {0xD83D, 0xDD12, 0};
    checkEqual(utf8FromUtf16(pair), std::string("\xf0\x9f\x94\x92"), "utf8FromUtf16(surrogate pair)");
}

// The tag byte 07 comes first, then the size, then the text. A size of 7 is one byte; 254 is
// written as the marker 254 and the two bytes FE 00; 70000 is 0x11170, written as the marker 255
// and the four bytes 70 11 01 00, lowest first. Hence the totals of 4 + 254 and 6 + 70000.
void testCodec() {
    const std::vector<uint8_t> suspend = standard_codec::encodeString("suspend");
    check(suspend == std::vector<uint8_t>{0x07, 0x07, 0x73, 0x75, 0x73, 0x70, 0x65, 0x6e, 0x64},
          "\"suspend\" encodes as 07 07 73 75 73 70 65 6e 64");
    const std::vector<uint8_t> edge = standard_codec::encodeString(std::string(254, 'a'));
    check(edge.size() == 4 + 254 && edge[1] == 254 && edge[2] == 254 && edge[3] == 0,
          "a 254-byte string has a three-byte size");
    const std::vector<uint8_t> big = standard_codec::encodeString(std::string(70000, 'a'));
    check(big.size() == 6 + 70000 && big[1] == 255 && big[2] == 0x70 && big[3] == 0x11 && big[4] == 1 && big[5] == 0,
          "a 70000-byte string has a five-byte size");
}

std::string versionString(const std::wstring& program, const wchar_t* name) {
    const std::wstring path = folder() + program;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<char> data(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return {};
    wchar_t* value = nullptr;
    UINT length = 0;
    // The block name joins the language 0407 and the code page 04b0 (Unicode); strings stored
    // under another pair are not found and give an empty result.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040704b0\\") + name;
    if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
        return {};
    return utf8FromUtf16(value);
}

std::string manifestOf(HMODULE image) {
    // Type 24 is RT_MANIFEST, and 1 is the id under which an executable carries its own.
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(image, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    // The resource need not end in a terminator, so its length comes from SizeofResource; the copy
    // stays valid after the image is freed.
    return bytes ? std::string(bytes, SizeofResource(image, found)) : std::string();
}

void testResources(const std::wstring& program, const std::string& version, const std::string& level) {
    const std::string name = utf8FromUtf16(program.c_str());
    checkEqual(versionString(program, L"ProductVersion"), version, name + " product version");
    checkEqual(versionString(program, L"FileVersion"), version, name + " file version");

    HMODULE image = LoadLibraryExW((folder() + program).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(image != nullptr, name + " opens as an image");
    if (!image)
        return;
    HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    check(group != nullptr, name + " has icon group 101");
    if (group) {
        // Type 14 is RT_GROUP_ICON. Its header is three WORDs, reserved, type and count, so
        // header[2] is the number of images.
        const auto* header = static_cast<const WORD*>(LockResource(LoadResource(image, group)));
        check(header && header[2] >= 4, name + " icon group holds several sizes");
    }
    const std::string manifest = manifestOf(image);
    check(manifest.find("PerMonitorV2") != std::string::npos, name + " manifest asks for PerMonitorV2");
    check(manifest.find("8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a") != std::string::npos,
          name + " manifest names Windows 10");
    check(manifest.find("level=\"" + level + "\"") != std::string::npos, name + " manifest runs " + level);
    FreeLibrary(image);
}

void testLockmere() {
    const Run run = runProgram(L"lockmere.exe", L"alpha \"b c\" \u00fc",
                               {{L"LOCKMERE_TEST_SCENARIO", L"power"}, {L"LOCKMERE_TEST_DPI", L"144"}});
    checkEqual(run.exitCode, DWORD(0), "lockmere ends with 0 when its window closes");
    const std::vector<std::string> plugins = linesStartingWith(run.log, "plugin ");
    check(
        plugins == std::vector<std::string>{"plugin app links", "plugin protected storage", "plugin user verification",
                                            "plugin screen information", "plugin share sheet", "plugin tray",
                                            "plugin url launcher", "plugin window manager"},
        "lockmere registers its eight plug-ins in order");
    checkEqual(linesStartingWith(run.log, "registrar ").size(), size_t(8), "one registrar per plug-in");
    // 144 / 96 is a scale of 1.5: 100 becomes 150, 480 becomes 720 and 800 becomes 1200.
    check(indexOf(run.log, "window 150,150 720x1200") >= 0, "at 144 DPI the window is at (150, 150), 720 x 1200");
    check(indexOf(run.log, "visible") >= 0, "the window is shown after the first frame");
    // The quotes keep "b c" one argument, so three are counted, and ü arrives as the two UTF-8
    // bytes C3 BC.
    check(indexOf(run.log, "arguments 3 alpha|b c|\xc3\xbc") >= 0, "arguments after the program name, as UTF-8");
    check(indexOf(run.log, "project " + utf8FromUtf16(folder().c_str()) + "data\\app_assets " +
                               utf8FromUtf16(folder().c_str()) + "data\\icudtl.dat " + utf8FromUtf16(folder().c_str()) +
                               "data\\app.so") >= 0,
          "the project comes from the data folder next to the program");

    const std::vector<std::string> messages = linesStartingWith(run.log, "message ");
    check(messages == std::vector<std::string>{"message lockmere/power 07 07 73 75 73 70 65 6e 64"},
          "exactly one power message, \"suspend\" in the standard codec");
    const long suspend = indexOf(run.log, "sent suspend");
    const long resume = indexOf(run.log, "sent power status change");
    const long message = indexOf(run.log, "message lockmere/power 07 07 73 75 73 70 65 6e 64");
    // The engine logs "sent suspend" only after the window has handled the broadcast, so the power
    // message must stand between the previous "sent" line and that one.
    check(resume >= 0 && suspend > resume && message > resume && message < suspend,
          "resume and power-status broadcasts send nothing; the suspend sends the message");
    check(indexOf(run.log, "fonts reloaded") > suspend, "a font change reloads the engine's fonts");
    check(indexOf(run.log, "engine shut down") >= 0, "closing the window shuts the engine down");
}

// No scenario is set, so the early broadcast is the only suspend the test engine sends, and the
// window is still closed because WM_CLOSE is posted for an empty scenario too.
void testEarlySuspend() {
    const Run run = runProgram(L"lockmere.exe", L"", {{L"LOCKMERE_TEST_EARLY_SUSPEND", L"1"}});
    checkEqual(run.exitCode, DWORD(0), "lockmere with an early suspend ends with 0");
    check(indexOf(run.log, "sent early suspend") >= 0, "a suspend arrived before the power channel existed");
    check(linesStartingWith(run.log, "message ").empty(), "a suspend before the channel exists sends nothing");
}

// The test engine returns a controller without a view here, so the program has to notice the null
// view before it registers plug-ins.
void testNoView() {
    const Run run = runProgram(L"lockmere.exe", L"", {{L"LOCKMERE_TEST_NO_VIEW", L"1"}});
    checkEqual(run.exitCode, DWORD(1), "exit code 1 when no view can be made");
    check(linesStartingWith(run.log, "plugin ").empty(), "no plug-in is registered without a view");
}

// The scenario sends the same suspend as for lockmere, so the absence of message lines means that
// the program does not answer it, not that nothing was sent. No DPI is set, hence 96.
void testInstaller() {
    const Run run = runProgram(L"tandrel_installer.exe", L"", {{L"LOCKMERE_TEST_SCENARIO", L"power"}});
    checkEqual(run.exitCode, DWORD(0), "tandrel_installer ends with 0 when its window closes");
    check(linesStartingWith(run.log, "plugin ") ==
              std::vector<std::string>{"plugin screen information", "plugin window manager"},
          "tandrel_installer registers screen information, then window management");
    check(indexOf(run.log, "window 100,100 700x520") >= 0, "at 96 DPI the installer window is 700 x 520");
    check(linesStartingWith(run.log, "message ").empty(), "tandrel_installer has no power channel");
}

}  // namespace

// Binary mode keeps line endings as they are; a file that cannot be opened reads as empty.
std::string readFileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The registration writes the manifest and points the three browsers' keys at it, read back
// from the registry; a second run replaces both; without a local application folder nothing
// is written.
void testNativeHostRegistration() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring localAppData = std::wstring(temp) + L"lockmere-nmh-test\\AppData\\Local";
    const std::wstring manifestPath = localAppData + L"\\Lockmere\\net.tandrel.lockmere.json";
    checkEqual(utf8FromUtf16(nativeHostManifestPath(localAppData + L"\\").c_str()), utf8FromUtf16(manifestPath.c_str()),
               "manifest path ignores a trailing backslash");
    // Values left by an earlier run would make the check before the registration fail. A key that
    // does not exist is fine, so the result is ignored.
    for (const std::wstring& key : nativeHostKeys())
        RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());

    check(!registerNativeHost(L"", "{}"), "no registration without a local application folder");
    for (const std::wstring& key : nativeHostKeys())
        checkEqual(utf8FromUtf16(userDefaultValue(key).c_str()), std::string(), "no value before the registration");

    // The line breaks and the non-ASCII letter would reveal a write in text mode or a conversion
    // on the way.
    const std::string manifest =
        "{\n  \"name\": \"net.tandrel.lockmere\",\n  \"path\": \"C:\\\\x\\\\h\u00e4st.exe\"\n}";
    check(registerNativeHost(localAppData, manifest), "registration (folders created, keys written)");
    checkEqual(readFileBytes(manifestPath), manifest, "manifest file holds the bytes given");
    const std::vector<std::wstring> keys = nativeHostKeys();
    checkEqual(keys.size(), size_t(3), "three browser keys");
    checkEqual(utf8FromUtf16(keys[0].c_str()),
               std::string("Software\\Google\\Chrome\\NativeMessagingHosts\\net.tandrel.lockmere"), "Chrome key");
    checkEqual(utf8FromUtf16(keys[1].c_str()),
               std::string("Software\\Microsoft\\Edge\\NativeMessagingHosts\\net.tandrel.lockmere"), "Edge key");
    checkEqual(utf8FromUtf16(keys[2].c_str()),
               std::string("Software\\BraveSoftware\\Brave-Browser\\NativeMessagingHosts\\net.tandrel.lockmere"),
               "Brave key");
    for (const std::wstring& key : keys) {
        checkEqual(utf8FromUtf16(userDefaultValue(key).c_str()), utf8FromUtf16(manifestPath.c_str()),
                   "default value of " + utf8FromUtf16(key.c_str()));
        DWORD type = 0;
        const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_ANY, &type, nullptr, nullptr);
        check(status == ERROR_SUCCESS && type == REG_SZ, "value type REG_SZ of " + utf8FromUtf16(key.c_str()));
    }

    // Written again (another manifest): the file is replaced, the keys hold the same path.
    check(registerNativeHost(localAppData, "{}"), "second registration");
    // The second manifest is shorter than the first, so bytes left over from the first would be
    // noticed.
    checkEqual(readFileBytes(manifestPath), std::string("{}"), "manifest replaced");
    checkEqual(utf8FromUtf16(userDefaultValue(keys[2]).c_str()), utf8FromUtf16(manifestPath.c_str()),
               "Brave key after the second registration");
}

int main() {
    testUtf8();
    testNativeHostRegistration();
    testCodec();
    // The version must match the program's resource exactly, in both ProductVersion and
    // FileVersion, so it changes together with the program's version.
    testResources(L"lockmere.exe", "1.8.6+58", "asInvoker");
    testResources(L"tandrel_installer.exe", "1.8.1+4", "requireAdministrator");
    testLockmere();
    testEarlySuspend();
    testNoView();
    testInstaller();
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
