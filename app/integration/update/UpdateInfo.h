#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// The answer of one update check.
struct UpdateInfo {
    // The running version is lower than the latest one and an installer URL is known.
    bool available = false;
    QString currentVersion;
    QString latestVersion;
    // Installer URL; empty when the server named none.
    QString exeUrl;
    // Hexadecimal SHA-256 of the installer as the server announced it.
    std::optional<QString> exeSha256;
    QString releaseNotes;
};

// An installer that was downloaded and matched its announced digest.
struct DownloadedInstaller {
    QString path;
    // The digest it matched (lower-case hexadecimal), checked again before it is started.
    QString sha256;
};

}  // namespace lockmere
