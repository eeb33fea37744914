#pragma once

#include <string>
#include <vector>

// The browsers' registration of the native-messaging host on Windows: the manifest file under
// the local application data folder, and the host key of Chrome, Edge and Brave in the current
// user's hive pointing at it. Through the registry API; no program (reg.exe) is run.

// Sets the default value of `key` (a path under HKEY_CURRENT_USER, created with its parents
// when missing) to `value` as REG_SZ; false when that fails.
bool setUserDefaultValue(const std::wstring& key, const std::wstring& value);

// The default value of `key` under HKEY_CURRENT_USER when it is a REG_SZ; "" otherwise.
std::wstring userDefaultValue(const std::wstring& key);

// The host keys of Chrome, Edge and Brave, in this order.
std::vector<std::wstring> nativeHostKeys();

// Writes `manifest` (the UTF-8 JSON text) to <localAppData>\Lockmere\net.tandrel.lockmere.json,
// creating the folder, and sets every host key's default value to that file's full path. All
// keys are tried even when one fails; nothing is undone. True when the file and all keys were
// written; false without `localAppData`.
bool registerNativeHost(const std::wstring& localAppData, const std::string& manifest);

// The manifest's full path for `localAppData`.
std::wstring nativeHostManifestPath(const std::wstring& localAppData);
