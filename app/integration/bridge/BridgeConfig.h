#pragma once

#include <QString>

namespace lockmere::bridge_config {

// Built-in setting: the store identifier of the program's browser extension for Chromium-based
// browsers (the only "chrome-extension://" origin the bridge lets in). A placeholder until the
// extension is published under its real identifier.
inline const QString kChromeExtensionId = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

}  // namespace lockmere::bridge_config
