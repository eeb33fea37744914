#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// The private folder installers are downloaded to: "lockmere-updates" in the user's temp
// folder, created owner-only; none when it cannot be made or is not ours.
std::optional<QString> installerDownloadFolder();

// Starts the verified installer. On Windows it is run directly by its path (never through a
// command interpreter, which would read "&" or "%" in the path as commands). Elsewhere the
// Windows installer cannot run: the folder that holds it is opened for the user instead.
bool startInstallerProgram(const QString& path);

// Whether starting the installer ends this program (Windows only).
bool installerStartEndsProgram();

}  // namespace lockmere
