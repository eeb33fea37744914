/*
 * Provides a temporary home directory in which the program can be started as a child process
 * without touching the user's own files. The constructor creates the folders, writeVault puts a
 * generated vault where the program will look for it, and environment returns the variables that
 * point a child process at this home.
 */
#include "bench/ProgramHome.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/platform/Environment.h"
#include "bench/BenchVaults.h"

#include <QDir>
#include <QFile>

#include <qcorotask.h>

namespace lockmere::bench {

namespace {

// Folders below the home the program may write to, each 0700.
const char* const kFolders[] = {".config", ".local/share", ".local/state", ".cache", "Documents", "run"};

}  // namespace

ProgramHome::ProgramHome() {
    // Without a valid temporary directory no folders are made, and the object stays constructed
    // all the same.
    if (!dir_.isValid())
        return;
    for (const char* folder : kFolders) {
        const QString path = dir_.filePath(QString::fromLatin1(folder));
        // mkpath also creates missing parents such as .local, but the permissions below are set on
        // the last folder of each path alone.
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// The program's own rule with HOME pointing here: the documents folder, then "Lockmere".
QString ProgramHome::vaultFolder() const { return dir_.filePath(QStringLiteral("Documents/Lockmere")); }

void ProgramHome::writeVault(int entries, const QString& password) const {
    // Set first, because the vault's path and the registry depend on it. At the end it is reset to
    // empty, not to its former value, so a caller with a vault folder of its own must set that
    // again.
    Environment::current().vaultFolder = vaultFolder();
    const KdfParams kdf = KdfParams::defaults();
    const SecureBytes masterKey = deriveKeyNow(password, kdf);
    writeVaultFile(defaultVaultFilePath(), buildWrappedVaultFile(vaultWith(entries, 0).encode(), randomBytes32(),
                                                                 masterKey, kdf, QStringLiteral("bench"), 0));
    QCoro::waitFor(VaultRegistry::load());
    Environment::current().vaultFolder = QString();
}

QProcessEnvironment ProgramHome::environment(const QString& platform) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral(".local/state")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.filePath(QStringLiteral(".cache")));
    // An existing runtime directory is kept, because a Wayland display socket is looked up there.
    // The private folder steps in when the variable is missing.
    if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
    // Replaces an inherited value, so the caller's choice of platform wins.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
}

}  // namespace lockmere::bench
