// The one transfer of a vault's copy, through the active provider or under its share key.

#include "app/sync/VaultTransfer.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/SyncBaseFiles.h"
#include "app/sync/SyncAccount.h"
#include "app/sync/SyncBackend.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/TandrelCloudClient.h"

namespace lockmere {

namespace {

// A vault kept from the signed-in own-cloud account (see SyncAccount::holdsBack).
SyncResult heldBackResult(bool questionOpen) {
    return SyncResult::error(questionOpen
                                 ? QStringLiteral("Noch nicht synchronisiert: Bitte zuerst bestätigen, ob die Tresore "
                                                  "in das angemeldete Konto hochgeladen werden sollen.")
                                 : QStringLiteral("Dieser Tresor bleibt auf diesem Gerät: Er gehört nicht zum "
                                                  "angemeldeten Konto."));
}

// What one run learns of the copy both sides hold afterwards: the local copy as it was handed
// in (when it is the one the vault service holds) and, after a merge, the merged copy.
struct RunStates {
    std::optional<SyncBase> local;
    std::optional<SyncBase> merged;
};

// The comparison's local side for vault `vaultId`: the kept state of the last sync with
// `remoteKey` and, while the vault is open, the merge through the vault service's write queue.
SyncRequest mergingRequest(VaultRef<SyncVault> vaults, const QString& vaultId, const QString& remoteKey,
                           QString fileText, SyncMeta meta, const std::shared_ptr<RunStates>& states,
                           bool sharedCopy = false) {
    std::optional<SyncBase> held = vaults ? vaults->syncStateOf(vaultId) : std::nullopt;
    // Only a local copy in shared form can find a copy under its share key that is not one.
    const bool localShared = sharedCopy && held && VaultFile::parse(fileText).isSharedForm();
    SyncRequest request{std::move(fileText), meta, std::nullopt, {}};
    if (!held)
        return request;  // not open: nothing to merge into, the whole-file rule decides
    if (held->checksum == meta.checksum && held->modified == meta.lastModified) {
        held->remote = remoteKey;
        states->local = std::move(held);
    }
    std::optional<SyncBase> base = SyncBaseFiles::load(vaultId, remoteKey);
    if (base) {
        request.baseChecksum = base->checksum;
        request.baseModified = base->modified;
    }
    request.merge = [vaults, vaultId, remoteKey, base, states,
                     localShared](QString remoteText) -> QCoro::Task<std::optional<MergedFile>> {
        if (!vaults)
            throw vaultLockedError();
        // What lies under a share key before the vault's first upload in shared form (a backend
        // may take the owner's personal copy from before the conversion as the first one) is no
        // copy to merge: the shared vault replaces it, or members would receive a vault their
        // slots cannot open.
        if (localShared && !VaultFile::parse(remoteText).isSharedForm())
            co_return std::nullopt;
        std::function<QCoro::Task<MergedVault>()> merge = [vaults, vaultId, remoteText,
                                                           base]() -> QCoro::Task<MergedVault> {
            if (!vaults)
                throw vaultLockedError();
            co_return vaults->mergeRemoteInto(vaultId, remoteText, base);
        };
        QCoro::Task<MergedVault> queued = vaults->mutationQueue<MergedVault>(std::move(merge));
        MergedVault merged = co_await std::move(queued);
        merged.state.remote = remoteKey;
        states->merged = std::move(merged.state);
        co_return MergedFile{std::move(merged.fileJson), merged.conflicts};
    };
    return request;
}

// After a run that left both sides with one copy, that copy's state is kept for the next run.
void keepSyncState(const QString& vaultId, const SyncResult& result, const RunStates& states) {
    if (result.isMerge()) {
        if (states.merged)
            SyncBaseFiles::save(vaultId, *states.merged);
        return;
    }
    const SyncAction action = result.action();
    if (states.local &&
        (action == SyncAction::noChange || action == SyncAction::pushedLocal || action == SyncAction::conflictResolved))
        SyncBaseFiles::save(vaultId, *states.local);
}

}  // namespace

VaultTransfer::VaultTransfer(SyncAccount& account, QObject* parent) : QObject(parent), account_(account) {}

QString VaultTransfer::shareRemoteKey(const QString& shareKey) { return QStringLiteral("share:") + shareKey; }

QString VaultTransfer::noProviderText() { return QStringLiteral("Kein Sync-Anbieter konfiguriert."); }

QString VaultTransfer::needsOwnCloudText() { return QStringLiteral("Shared-Vault-Sync erfordert Tandrel Cloud."); }

QCoro::Task<SyncResult> VaultTransfer::withProvider(VaultRef<SyncVault> vaults, QString fileText, SyncMeta localMeta,
                                                    SyncTarget target) {
    std::shared_ptr<SyncBackend> backend = account_.backend();
    if (!backend)
        co_return SyncResult::error(noProviderText());
    if (account_.holdsBack(target.vaultId))
        co_return heldBackResult(account_.awaitsAccountAnswer());
    const QString vaultId = target.vaultId;
    Plan plan{backend, [backend, target](SyncRequest request) { return backend->sync(target, std::move(request)); },
              vaultId, enumName(account_.activeProvider())};
    SyncResult result = co_await run(vaults, std::move(fileText), std::move(localMeta), std::move(plan));
    co_return result;
}

QCoro::Task<SyncResult> VaultTransfer::run(VaultRef<SyncVault> vaults, QString fileText, SyncMeta localMeta,
                                           Plan plan) {
    QPointer<VaultTransfer> self(this);
    std::exception_ptr failure;
    if (!plan.connection->isConnected()) {
        try {
            co_await plan.connection->connect();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const QString text = syncFailureText(failure);
            if (self)
                account_.setLastError(text);
            co_return SyncResult::error(text, syncFailureKind(failure));
        }
        if (!self)
            co_return SyncResult::error(noProviderText());
    }
    syncing_ = true;
    account_.setErrorText(std::nullopt);
    emit changed();
    std::optional<SyncResult> result;
    bool revoked = false;
    auto states = std::make_shared<RunStates>();
    try {
        SyncRequest request = plan.vaultId.isEmpty()
                                  ? SyncRequest{std::move(fileText), std::move(localMeta), std::nullopt, {}}
                                  : mergingRequest(vaults, plan.vaultId, plan.remoteKey, std::move(fileText),
                                                   std::move(localMeta), states, plan.sharedCopy);
        result = co_await plan.compare(std::move(request));
        if (!plan.vaultId.isEmpty())
            keepSyncState(plan.vaultId, *result, *states);
    } catch (const TandrelCloudAccessRevokedException&) {
        revoked = true;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = failure ? syncFailureText(failure) : QString();
    if (self) {
        syncing_ = false;
        if (failure) {
            account_.log(QStringLiteral("Sync fehlgeschlagen: %1").arg(failureLogText(failure)));
            account_.setErrorText(text);
        } else if (!revoked) {
            account_.markSynced();
        }
        emit changed();
    }
    if (revoked)
        co_return SyncResult::accessRevoked();
    if (failure)
        co_return SyncResult::error(text, syncFailureKind(failure));
    co_return std::move(*result);
}

QCoro::Task<SyncResult> VaultTransfer::underShareKey(VaultRef<SyncVault> vaults, QString fileText, SyncMeta localMeta,
                                                     QString sharedVaultId, std::optional<QString> knownVaultId) {
    std::shared_ptr<TandrelCloudClient> client = account_.existingCloudClient();
    if (account_.activeProvider() != SyncProvider::tandrel || !client)
        co_return SyncResult::error(needsOwnCloudText());
    // The vault whose copy this is (a company or a shared vault with that share key).
    QString vaultId = knownVaultId.value_or(QString());
    QString found;
    if (vaults) {
        for (const VaultRecord& record : vaults->records()) {
            if (record.sharedVaultId != sharedVaultId)
                continue;
            if (account_.holdsBack(record.id))
                co_return heldBackResult(account_.awaitsAccountAnswer());
            found = record.id;
        }
    }
    if (account_.awaitsAccountAnswer())
        co_return heldBackResult(true);
    if (vaultId.isEmpty())
        vaultId = found;
    SyncRemote remote{
        [client, sharedVaultId]() { return client->getSharedVaultMeta(sharedVaultId); },
        [client, sharedVaultId](QString text) { return client->putSharedVaultData(sharedVaultId, std::move(text)); },
        [client, sharedVaultId]() { return client->getSharedVaultData(sharedVaultId); },
    };
    Plan plan{client, [remote](SyncRequest request) { return syncByComparison(remote, std::move(request)); }, vaultId,
              shareRemoteKey(sharedVaultId), true};
    QPointer<VaultTransfer> self(this);
    SyncResult result = co_await run(vaults, std::move(fileText), std::move(localMeta), std::move(plan));
    if (self && result.action() == SyncAction::accessRevoked)
        account_.log(QStringLiteral("Zugriff auf Shared-Vault %1 entzogen.").arg(sharedVaultId));
    co_return result;
}

}  // namespace lockmere
