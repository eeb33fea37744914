// A new machine: every vault of the active backend, and the registry, into the vault folder.

#include "app/sync/CloudRestore.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncFailureText.h"

#include <QDateTime>

#include <utility>
#include <vector>

namespace lockmere {

namespace {

// The registry rows of a downloaded registry, by id in first-seen order; rows whose id is not
// a local vault id are skipped (they would name files).
std::vector<std::pair<QString, VaultRecord>> remoteRows(const QString& text, const SyncAccount::LogSink& log) {
    // Malformed text throws here, and the caller treats it like a failed download. A missing or
    // null "vaults" is no error and gives an empty list.
    const Json registry = json::parse(text);
    if (!registry.is_object())
        throw JsonShapeError("registry is not an object");
    std::vector<std::pair<QString, VaultRecord>> rows;
    const auto vaults = registry.find("vaults");
    if (vaults == registry.end() || vaults->is_null())
        return rows;
    if (!vaults->is_array())
        throw JsonShapeError("vaults is not a list");
    for (const Json& element : *vaults) {
        VaultRecord record = VaultRecord::fromJson(element);
        if (!isValidVaultId(record.id)) {
            log(QStringLiteral("Restore: Registry-Eintrag mit ungültiger ID übersprungen."));
            continue;
        }
        // A repeated id replaces the earlier row in place: for a, b, a the result is the second a,
        // then b.
        auto same = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first == record.id; });
        if (same != rows.end())
            same->second = std::move(record);
        else
            rows.emplace_back(record.id, std::move(record));
    }
    return rows;
}

}  // namespace

QCoro::Task<int> restoreFromCloud(QPointer<SyncAccount> self) {
    // The shared pointer keeps the backend alive across the awaits, even if the account goes away
    // meanwhile.
    std::shared_ptr<SyncBackend> backend = self ? self->backend() : nullptr;
    if (!backend)
        co_return 0;
    // Checks the account on each call, so it can be used after any await without a test of its
    // own.
    const SyncAccount::LogSink logLine = [self](const QString& line) {
        if (self)
            self->log(line);
    };
    if (!backend->isConnected())
        co_await backend->connect();

    std::vector<std::pair<QString, VaultRecord>> rows;
    std::exception_ptr failure;
    try {
        const std::optional<QString> registry = co_await backend->downloadRegistry();
        if (registry)
            rows = remoteRows(*registry, logLine);
    } catch (...) {
        // Kept rather than handled here, so that the account is checked before the failure is
        // recorded on it. An unreadable registry does not end the restore: rows stays empty and
        // the backend's vault list is tried next.
        failure = std::current_exception();
    }
    if (!self)
        co_return 0;
    if (failure) {
        self->log(QStringLiteral("Restore: Registry nicht lesbar."));
        self->setLastError(syncFailureText(failure));
    }

    QStringList ids;
    for (const auto& row : rows)
        ids.append(row.first);
    // Reached when the registry is absent, empty, unreadable or without a valid row.
    if (ids.isEmpty()) {
        try {
            const QStringList listed = co_await backend->listVaults();
            for (const QString& id : listed) {
                // These ids become file names as well, so they pass the same check as registry
                // rows.
                if (isValidVaultId(id) && !ids.contains(id))
                    ids.append(id);
                else
                    logLine(QStringLiteral("Restore: Tresor-ID übersprungen (ungültig oder doppelt)."));
            }
        } catch (const std::exception& e) {
            logLine(QStringLiteral("Restore: Vault-Liste nicht lesbar: %1").arg(lockmere::errorText(e)));
            // Without registry and list, the one id left to try is the default vault's.
            ids = {QStringLiteral("default")};
        }
    }
    if (!self || ids.isEmpty())
        co_return 0;
    // Cuts the list before any download, keeping the order of the registry or listing.
    if (ids.size() > VaultRegistry::kMaxVaults) {
        logLine(QStringLiteral("Restore: nur die ersten %1 Tresore werden übernommen.").arg(VaultRegistry::kMaxVaults));
        ids = ids.mid(0, VaultRegistry::kMaxVaults);
    }

    QList<VaultRecord> restored;
    for (const QString& id : ids) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == id; });
        // Each vault has its own failure, so one that cannot be fetched, parsed or written does
        // not stop the others.
        std::exception_ptr itemFailure;
        try {
            const SyncTarget target{id, row != rows.end() ? row->second.name : QStringLiteral("Standard")};
            const std::optional<QString> text = co_await backend->downloadVault(target);
            // A vault the backend has no file for is passed over without an entry in the registry.
            if (text) {
                const VaultFile file = VaultFile::parse(*text);
                // Comes before the write: if the check throws, the downloaded file never reaches
                // the vault folder.
                checkForeignKdfParams(file);
                writeVaultFile(vaultFilePath(id), file);
                VaultRecord record;
                if (row != rows.end()) {
                    record = row->second;
                } else {
                    // Counts the vaults restored so far, so skipped ones leave no gap: after
                    // "Standard", the next vault without a row becomes "Tresor 2", even if one
                    // between them failed.
                    const int n = static_cast<int>(restored.size());
                    record.id = id;
                    record.name = id == QLatin1String("default") ? QStringLiteral("Standard")
                                                                 : QStringLiteral("Tresor %1").arg(n + 1);
                    record.createdAt = QDateTime::currentDateTime();
                    record.isDefault = id == QLatin1String("default") || n == 0;
                    // Only files of version 2 or later are asked for their shared flag; older ones
                    // count as not shared.
                    record.isShared = file.version >= 2 && file.shared;
                }
                // Appended after the file was written, so the registry lists no vault whose
                // download or write failed.
                restored.append(record);
            }
        } catch (...) {
            itemFailure = std::current_exception();
        }
        // With the account gone the loop stops, and the registry is not saved.
        if (!self)
            co_return static_cast<int>(restored.size());
        if (itemFailure) {
            try {
                std::rethrow_exception(itemFailure);
            } catch (const std::exception& e) {
                self->log(QStringLiteral("Restore: Tresor %1 übersprungen: %2").arg(id, lockmere::errorText(e)));
            }
        }
    }
    // With nothing restored, the local registry is left as it is.
    if (restored.isEmpty())
        co_return 0;
    // The row marked as default may belong to a vault that was skipped; the first restored one
    // then takes its place.
    if (std::none_of(restored.begin(), restored.end(), [](const VaultRecord& r) { return r.isDefault; }))
        restored.first().isDefault = true;
    // Saved last, once the files its rows refer to are in the vault folder.
    co_await VaultRegistry::save(restored);
    co_return static_cast<int>(restored.size());
}

}  // namespace lockmere
