// Company vaults: the registry follows the own cloud's list of shared vaults.

#include "app/sync/FirmVaultReconciler.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/TandrelCloudClient.h"

#include <QSet>

namespace lockmere {

namespace {

using Body = TandrelCloudClient::Body;

// A missing key, a null and a value of another type all count as absent, so a malformed field
// never throws here.
std::optional<QString> textOf(const Body& element, const char* key) {
    const auto it = element.find(key);
    if (it == element.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Only the JSON value true counts; the string "true", the number 1 and a missing key are all
// false.
bool isTrue(const Body& element, const char* key) {
    const auto it = element.find(key);
    return it != element.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

FirmVaultReconciler::FirmVaultReconciler(SyncAccount& account, QObject* parent) : QObject(parent), account_(account) {}

// Works in a fixed order: fetch the server's list, set aside what it lacks, fill in missing user
// IDs, add what is new, reload the registry. The connector and the vaults can both vanish during a
// wait, so they are checked again before their next use. An exception outside the adding of a
// single vault ends the run at the outer catch, and the later steps are skipped.
QCoro::Task<void> FirmVaultReconciler::run(VaultRef<SyncVault> vaults) {
    QPointer<FirmVaultReconciler> self(this);
    std::shared_ptr<TandrelCloudClient> client = account_.existingCloudClient();
    if (account_.activeProvider() != SyncProvider::tandrel || !client || !client->isConnected() || !vaults ||
        account_.awaitsAccountAnswer())
        co_return;
    try {
        // A reply without the list throws here: nothing is removed on a reply that says nothing.
        const QList<Body> server = co_await client->getSharedVaults();
        if (!self || !vaults)
            co_return;
        // Holds the keys of all listed shared vaults, not just the company ones. A local company
        // vault therefore stays as long as its key is listed, even if the server no longer marks
        // it as a company vault.
        QSet<QString> serverKeys;
        QList<Body> remoteFirm;
        for (const Body& element : server) {
            if (const std::optional<QString> key = textOf(element, "shareKey"))
                serverKeys.insert(*key);
            if (isTrue(element, "isFirmVault"))
                remoteFirm.append(element);
        }

        const QList<VaultRecord> records = co_await VaultRegistry::load();
        QList<VaultRecord> localFirm;
        QSet<QString> localKeys;
        // Only the records collected here are compared with the server. A held-back record doesn't
        // enter localKeys either, so a listed vault with the same key is added as a record of its
        // own.
        for (const VaultRecord& record : records) {
            // A company vault of an earlier account on this device is none of this one's.
            if (record.isFirmVault && record.sharedVaultId && !account_.holdsBack(record.id)) {
                localFirm.append(record);
                localKeys.insert(*record.sharedVaultId);
            }
        }

        // A vault the server no longer lists may be a server reset or an account mix-up: it is set
        // aside with its file, never deleted on the server's word alone.
        QSet<QString> removed;
        for (const VaultRecord& record : localFirm) {
            if (serverKeys.contains(*record.sharedVaultId))
                continue;
            account_.log(QStringLiteral("Firmen-Vault %1 (%2) — vom Server nicht mehr geführt, wird beiseitegelegt.")
                             .arg(record.name, record.id));
            co_await vaults->setVaultAside(record.id);
            if (!self || !vaults)
                co_return;
            // Remembered because localFirm still contains the record, and the next step must not
            // write it back to the registry. The notice follows only after setting aside has
            // succeeded.
            removed.insert(record.id);
            emit notice(record.id, QStringLiteral("Der Firmen-Tresor „%1“ wird vom Server nicht mehr geführt. "
                                                  "Er wurde nicht gelöscht, sondern in den Ordner „removed-vaults“ "
                                                  "im Tresor-Ordner gelegt.")
                                       .arg(record.name));
        }

        const std::optional<QString> userId = client->userId();
        if (userId) {
            // Each record is a copy, since it is changed before it is saved. A user ID that is
            // already there is never overwritten.
            for (VaultRecord record : localFirm) {
                if (removed.contains(record.id) || record.userId)
                    continue;
                record.userId = userId;
                co_await VaultRegistry::update(record);
                if (!self)
                    co_return;
                account_.log(QStringLiteral("Firmen-Vault %1 (%2): Benutzer-ID ergänzt.").arg(record.name, record.id));
            }
        }

        for (const Body& element : remoteFirm) {
            const std::optional<QString> shareKey = textOf(element, "shareKey");
            if (!shareKey || localKeys.contains(*shareKey))
                continue;
            const auto wrapped = element.find("wrappedVaultKey");
            // Either sign is enough: the flag, or a wrapped key that is present and not null. An
            // element with hasWrappedKey false, wrappedVaultKey null and pendingKeyExchange true
            // has no key but is pending, so it gets a registry record and no vault file yet. With
            // none of the three it is skipped.
            const bool hasKey = isTrue(element, "hasWrappedKey") || (wrapped != element.end() && !wrapped->is_null());
            const bool pending = isTrue(element, "pendingKeyExchange");
            const QString name = textOf(element, "vaultName").value_or(QStringLiteral("Firmen-Tresor"));
            if (!hasKey && !pending) {
                account_.log(QStringLiteral("Firmen-Vault %1: kein Schlüssel vorhanden, übersprungen.").arg(name));
                continue;
            }
            // Each vault has its own try block, so one that fails doesn't keep the following ones
            // from being added. The exception is held until the connector is known to exist,
            // because logging goes through its account.
            std::exception_ptr failure;
            try {
                VaultRecord record = co_await VaultRegistry::add(name);
                record.isFirmVault = true;
                record.isShared = true;
                record.sharedVaultId = shareKey;
                record.role = textOf(element, "role").value_or(QStringLiteral("editor"));
                record.userId = userId;
                co_await VaultRegistry::update(record);
                // A second element with the same key in this reply is then skipped instead of
                // being registered twice.
                localKeys.insert(*shareKey);
                if (hasKey) {
                    const std::optional<QString> data = co_await client->getSharedVaultData(*shareKey);
                    if (data) {
                        // A reply that is no vault file, or one asking for more key derivation
                        // than a user can wait for, is not written.
                        checkForeignKdfParams(VaultFile::parse(*data));
                        writeVaultFileNoBackup(vaultFilePath(record.id), *data);
                        account_.log(
                            QStringLiteral("Firmen-Vault %1 lokal hinzugefügt, wartet auf Entsperren mit dem Passwort.")
                                .arg(name));
                    }
                } else {
                    account_.log(QStringLiteral("Firmen-Vault %1 wartet auf den Schlüsselaustausch.").arg(name));
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    account_.log(
                        QStringLiteral("Firmen-Vault %1 nicht hinzugefügt: %2").arg(name, lockmere::errorText(e)));
                }
            }
        }
        // Reached even when nothing was changed, and also after a single vault could not be added.
        // Only the vaults are used here, so they are the only thing checked.
        if (vaults)
            co_await vaults->reloadRegistry();
    } catch (const std::exception& e) {
        if (self)
            account_.log(QStringLiteral("Firmen-Vault-Abgleich abgebrochen: %1").arg(lockmere::errorText(e)));
    }
}

}  // namespace lockmere
