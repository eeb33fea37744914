#pragma once

#include <QString>

namespace lockmere::bridge_config {

// Built-in setting: the store identifier of the program's browser extension for Chromium-based
// browsers (the only "chrome-extension://" origin the bridge lets in). A placeholder until the
// extension is published under its real identifier.
inline const QString kChromeExtensionId = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

// Built-in setting: the extension's page in the Chrome Web Store, opened by the extension prompt's
// "Jetzt installieren". Follows the placeholder identifier above.
inline const QString kExtensionStoreUrl =
    QStringLiteral("https://chromewebstore.google.com/detail/") + kChromeExtensionId;

}  // namespace lockmere::bridge_config
