#pragma once

#include "app/sync/SyncBackend.h"
#include "app/sync/SyncProvider.h"
#include "app/sync/TandrelCloudClient.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

// The sync account: the active provider and its session (the backend the runs transfer
// through), the own cloud's client and its sign-in, the account the device's vaults are bound
// to, and what the user sees of the session (the last failure, the last sync, an expired
// sign-in).
class SyncAccount : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString&)>;

    static QString providerPreferenceKey() { return QStringLiteral("sync_active_provider"); }
    static QString lastSyncPreferenceKey() { return QStringLiteral("sync_last_sync"); }

    explicit SyncAccount(QObject* parent = nullptr);
    ~SyncAccount() override;

    SyncProvider activeProvider() const { return provider_; }
    // The backend of the active provider; none while `local` is active.
    const std::shared_ptr<SyncBackend>& backend() const { return backend_; }
    bool isSyncConnected() const { return backend_ && backend_->isConnected(); }

    // The own cloud's client, created on first use (not signed in).
    TandrelCloudClient& cloudClient();
    // The own cloud's client when one was created.
    const std::shared_ptr<TandrelCloudClient>& existingCloudClient() const { return cloudClient_; }
    // Replaces the own cloud's client; an active own-cloud backend follows.
    void setCloudClient(std::shared_ptr<TandrelCloudClient> client);
    // Makes `backend` the active backend of `provider` without saving the choice (tests).
    void useBackend(SyncProvider provider, std::shared_ptr<SyncBackend> backend);
    // Selects `provider` with `backend` after a completed sign-in: the provider left behind
    // signs out, the choice is saved.
    void activate(SyncProvider provider, std::shared_ptr<SyncBackend> backend);
    // Selects `provider` with `backend` (a switch or a restored choice); `save` writes it.
    void select(SyncProvider provider, std::shared_ptr<SyncBackend> backend, bool save);

    // Sign-in and registration at the own cloud. On success the own cloud becomes the active
    // provider; on failure the error text is set and the error is rethrown unchanged.
    QCoro::Task<void> loginCloudAccount(QString email, QString password);
    QCoro::Task<void> registerCloudAccount(QString email, QString password);
    // Drops the active backend, signs out of it and selects `local`.
    QCoro::Task<void> disconnectProvider();
    // Writes the active provider to `sync_active_provider`; failures are logged only.
    void saveActiveProvider();
    // Reads the time of the last sync kept across restarts.
    void loadLastSync();

    // Another own-cloud account signed in on this device than the one its vaults were synced
    // with: the vaults kept here reach the new account only once the user agrees.
    struct AccountChange {
        QString previousEmail;
        QString newEmail;
        // The vaults that would be uploaded (registry order).
        QStringList vaultNames;
        QStringList vaultIds;
        // Shared and company vaults of the earlier account: the new one has no access to their
        // copies (a refusal would remove them here), so they stay on this device whatever the answer.
        QStringList sharedVaultIds;
    };
    // The open question, once the vaults to name are known.
    const std::optional<AccountChange>& pendingAccountChange() const { return accountChange_; }
    // The signed-in account is another than the one this device's vaults are bound to, and the
    // user has not answered yet: nothing is transferred with the own cloud meanwhile.
    bool awaitsAccountAnswer() const;
    // Vault `vaultId` is kept from the own cloud: the question is open, or the user kept it local.
    bool holdsBack(const QString& vaultId) const;
    // The user's answer: yes, the vaults of the question sync with the new account from now on;
    // no, they stay on this device only (vaults made later sync as usual).
    void answerAccountChange(bool upload);
    // Binds the signed-in account when this device has none yet, or asks about the vaults of the
    // earlier one.
    QCoro::Task<void> settleAccount();

    // The session of the active provider ended (the server refused it, also after a refresh).
    bool needsSignIn() const { return signInNeeded_; }
    void setSignInNeeded(bool needed);

    // German text of the last failure (`lastError`).
    const std::optional<QString>& errorText() const { return errorText_; }
    // Sets the failure's text and tells listeners.
    void setLastError(QString text);
    // Sets or clears the failure's text; the caller tells listeners.
    void setErrorText(std::optional<QString> text) { errorText_ = std::move(text); }
    // End of the last completed transfer; kept across restarts.
    const std::optional<QDateTime>& lastSync() const { return lastSync_; }
    // A transfer completed: the session works, and its time is kept.
    void markSynced();

    void setLogSink(LogSink sink) { log_ = std::move(sink); }
    const LogSink& logSink() const { return log_; }
    void log(const QString& line) const;

signals:
    void changed();
    // The question of `pendingAccountChange` is open and waits for the user.
    void accountChangeAsked();
    void signInNeededChanged(bool needed);

private:
    QCoro::Task<void> signInToCloud(QString email, QString password, bool registration);
    // After a completed sign-in to `next`: the provider left behind signs out, as a switch does.
    void leaveBackend(std::shared_ptr<SyncBackend> old, const std::shared_ptr<SyncBackend>& next);

    SyncProvider provider_ = SyncProvider::local;
    std::shared_ptr<SyncBackend> backend_;
    std::shared_ptr<TandrelCloudClient> cloudClient_;
    std::optional<QString> errorText_;
    std::optional<QDateTime> lastSync_;
    std::optional<AccountChange> accountChange_;
    bool signInNeeded_ = false;
    LogSink log_;
};

}  // namespace lockmere
