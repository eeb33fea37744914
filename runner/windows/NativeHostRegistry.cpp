/*
 * Registers the native-messaging host for the current user. registerNativeHost creates the folder,
 * puts the manifest in place and only then points the browser keys at it, so a failed write leaves
 * the keys untouched. The registry helpers work on a key's unnamed default value.
 */
#include "NativeHostRegistry.h"

#include <windows.h>

#include <shlobj.h>

namespace {

const wchar_t kHostName[] = L"net.tandrel.lockmere";

// Replaces the file through a temporary one beside it, so a browser never reads half a manifest.
bool writeFileReplacing(const std::wstring& path, const std::string& bytes) {
    // In the same folder, so the final move is a rename within one volume.
    const std::wstring temporary = path + L".tmp";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as failure, and the flush puts the bytes on disk before the old
    // manifest is replaced.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    // The file was opened without sharing, so the handle must be closed before the file can be
    // moved or deleted.
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool setUserDefaultValue(const std::wstring& key, const std::wstring& value) {
    // REG_SZ data is sized in bytes including the terminating zero: "ab" takes (2 + 1) * 2 = 6.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, value.c_str(), bytes) == ERROR_SUCCESS;
}

std::wstring userDefaultValue(const std::wstring& key) {
    DWORD size = 0;
    // The first call only asks for the size in bytes; a missing key or a value of another type
    // fails here and yields "".
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t))
        return {};
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    value.resize(size / sizeof(wchar_t));
    // The reported size includes the terminator, which would otherwise remain as a character of
    // the string.
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value;
}

std::vector<std::wstring> nativeHostKeys() {
    const std::wstring name = kHostName;
    return {L"Software\\Google\\Chrome\\NativeMessagingHosts\\" + name,
            L"Software\\Microsoft\\Edge\\NativeMessagingHosts\\" + name,
            L"Software\\BraveSoftware\\Brave-Browser\\NativeMessagingHosts\\" + name};
}

std::wstring nativeHostManifestPath(const std::wstring& localAppData) {
    std::wstring folder = localAppData;
    // A trailing separator is dropped so that the path never gets a doubled one.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder + L"\\Lockmere\\" + kHostName + L".json";
}

bool registerNativeHost(const std::wstring& localAppData, const std::string& manifest) {
    if (localAppData.empty())
        return false;
    const std::wstring path = nativeHostManifestPath(localAppData);
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    // Creates missing parent folders too; a folder that already exists is the normal case on a
    // repeated registration.
    const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS)
        return false;
    if (!writeFileReplacing(path, manifest))
        return false;
    bool all = true;
    // The call stands left of && so that an earlier failure does not skip the remaining keys.
    for (const std::wstring& key : nativeHostKeys())
        all = setUserDefaultValue(key, path) && all;
    return all;
}
