#pragma once

#include "app/integration/update/UpdateInfo.h"
#include "app/platform/time/Timers.h"

#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class PinnedHttpClient;

// What an update check needs from outside; `standard()` gives the program's own.
struct UpdateEnvironment {
    // A pinned HTTPS client for the backend host (one per request run, closed after it).
    std::function<std::unique_ptr<PinnedHttpClient>()> httpClient;
    // "https://<backend host>/api".
    std::function<QString()> apiBaseUrl;
    // The running version ("1.8.6"), without the build number.
    std::function<QString()> currentVersion;
    // The folder downloads go to; it is created (owner only) when missing. None: unusable.
    std::function<std::optional<QString>()> downloadFolder;
    // Starts the verified installer (or, where the installer cannot run, shows it to the
    // user); false when that failed.
    std::function<bool(const QString& path)> startInstaller;
    // Ends the program with the exit code; empty where starting the installer does not end it.
    std::function<void(int code)> exit;

    std::chrono::milliseconds checkTimeout{10000};
    // A download whose server sends nothing for this long is given up.
    std::chrono::milliseconds stallTimeout{60000};
    // Between the installer's start and the exit, counted on `timers` (which must outlive it).
    std::chrono::milliseconds exitDelay{500};
    Timers* timers = &Timers::system();
    qint64 maxInstallerBytes = qint64(1) << 30;

    static UpdateEnvironment standard();
};

// One update check: asks the backend for the latest version, downloads its installer over the
// pinned client while hashing it, and starts it. Each check makes its own service.
class UpdateService {
public:
    explicit UpdateService(UpdateEnvironment environment = UpdateEnvironment::standard());

    // None when the server gave no usable answer; never throws.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();

    // Downloads the installer into the download folder and checks its SHA-256 against the
    // announced one; a file that does not match is deleted. Throws UpdateException.
    QCoro::Task<DownloadedInstaller> downloadInstaller(UpdateInfo info, std::function<void(double)> onProgress);

    // Checks that the file is still the downloaded one inside the download folder, starts it
    // and, where that ends the program, exits with code 0 shortly after. Throws
    // UpdateException when it did not start.
    QCoro::Task<void> launchInstallerAndExit(DownloadedInstaller installer);

    // Whether starting the installer ends the program.
    bool launchExits() const { return static_cast<bool>(environment_.exit); }

    static QString _sanitizeInstallerFileName(const QString& name);

private:
    UpdateEnvironment environment_;
};

}  // namespace lockmere
