/*
 * Keeps one JSON file per vault and treats it as expendable: when reading, writing or removing
 * that file fails, the failure is logged and the caller carries on without it. Loading, saving and
 * removing derive the path from the vault id through one shared check, so an invalid id touches no
 * file. Loading then runs a size-limited read, the parse and a comparison of the remote, while
 * saving goes through a temporary file and a rename.
 */
#include "app/core/storage/SyncBaseFiles.h"

#include "app/core/errors/FailureLog.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/VaultPaths.h"

#include <QLoggingCategory>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcSyncBase, "lockmere.storage.syncbase")

// About 60 bytes per entry; far above any vault the reader opens.
constexpr qint64 kMaxSyncBaseBytes = 64LL * 1024 * 1024;

// The id becomes part of a file name, so it is checked first: "k3f9" gives
// `.sync-state/k3f9.json`, while "../x" fails at its first dot and gives no path.
std::optional<QString> pathOf(const QString& vaultId) {
    if (!isValidVaultId(vaultId))
        return std::nullopt;
    return SyncBaseFiles::folder() + QLatin1Char('/') + vaultId + QStringLiteral(".json");
}

}  // namespace

QString SyncBaseFiles::folder() { return vaultBaseDirectory() + QStringLiteral("/.sync-state"); }

std::optional<SyncBase> SyncBaseFiles::load(const QString& vaultId, const QString& remote) {
    const std::optional<QString> path = pathOf(vaultId);
    if (!path || !regularFileExists(*path))
        return std::nullopt;
    try {
        const QByteArray bytes = readFileBytes(*path, kMaxSyncBaseBytes);
        SyncBase base = SyncBase::fromJson(json::parseObject(std::string_view(bytes.constData(), bytes.size())));
        // A state recorded against another remote says nothing about this one. It counts as
        // absent, without a log entry, and its file stays until a save replaces it or it is
        // removed.
        if (base.remote != remote)
            return std::nullopt;
        return base;
    } catch (const std::exception& e) {
        logFailure(lcSyncBase(), QStringLiteral("[SyncBaseFiles] reading the state of %1").arg(vaultId), e);
        return std::nullopt;
    }
}

void SyncBaseFiles::save(const QString& vaultId, const SyncBase& base) {
    const std::optional<QString> path = pathOf(vaultId);
    if (!path)
        return;
    try {
        // Must come before the write, because writeFileReplacing creates its `.tmp` beside the
        // target and fails when the folder is missing.
        ensurePrivateFolder(folder());
        const std::string text = json::dump(base.toJson());
        writeFileReplacing(*path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const std::exception& e) {
        logFailure(lcSyncBase(), QStringLiteral("[SyncBaseFiles] writing the state of %1").arg(vaultId), e);
    }
}

void SyncBaseFiles::remove(const QString& vaultId) {
    const std::optional<QString> path = pathOf(vaultId);
    if (!path)
        return;
    try {
        removeFileIfExists(*path);
    } catch (const std::exception& e) {
        logFailure(lcSyncBase(), QStringLiteral("[SyncBaseFiles] removing the state of %1").arg(vaultId), e);
    }
}

}  // namespace lockmere
