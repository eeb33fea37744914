/*
 * Holds the active provider with its backend and takes them through sign-in, switching and
 * sign-out. A sign-in at the own cloud runs through signInToCloud, which swaps the backend and
 * then has settleAccount compare the account with the stored CloudAccountBinding. That either
 * binds the account or opens a question, which answerAccountChange closes by saving a new binding.
 * The coroutines can outlive this object, so they keep their own reference to the client or
 * backend and check a QPointer after waiting, before they touch members again.
 */
#include "app/sync/SyncAccount.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/sync/CloudAccountBinding.h"
#include "app/sync/SyncFailureText.h"
#include "app/sync/SyncLog.h"

#include <QDebug>
#include <QPointer>

namespace lockmere {

SyncAccount::SyncAccount(QObject* parent) : QObject(parent) {}

SyncAccount::~SyncAccount() = default;

TandrelCloudClient& SyncAccount::cloudClient() {
    if (!cloudClient_)
        cloudClient_ = std::make_shared<TandrelCloudClient>();
    return *cloudClient_;
}

// The active backend can be this same client object, so both pointers have to move together;
// otherwise transfers would go on with the old session.
void SyncAccount::setCloudClient(std::shared_ptr<TandrelCloudClient> client) {
    cloudClient_ = std::move(client);
    if (provider_ == SyncProvider::tandrel)
        backend_ = cloudClient_;
}

void SyncAccount::useBackend(SyncProvider provider, std::shared_ptr<SyncBackend> backend) {
    provider_ = provider;
    backend_ = std::move(backend);
    emit changed();
}

void SyncAccount::activate(SyncProvider provider, std::shared_ptr<SyncBackend> backend) {
    // Only a completed sign-in changes the provider; the one left behind signs out.
    leaveBackend(backend_, backend);
    // The old backend has to be handed to leaveBackend before this point, because the assignments
    // below drop this object's reference to it.
    provider_ = provider;
    backend_ = std::move(backend);
    saveActiveProvider();
    setSignInNeeded(false);
}

// Unlike activate, this leaves the previous backend signed in and the sign-in flag as it was. It
// emits no signal.
void SyncAccount::select(SyncProvider provider, std::shared_ptr<SyncBackend> backend, bool save) {
    provider_ = provider;
    backend_ = std::move(backend);
    if (save)
        saveActiveProvider();
}

void SyncAccount::log(const QString& line) const {
    if (log_)
        log_(line);
    qDebug().noquote() << "[SyncService]" << line;
}

void SyncAccount::setLastError(QString text) {
    errorText_ = std::move(text);
    emit changed();
}

// Signals only on a real change, so markSynced can clear the flag after every transfer without
// waking listeners each time.
void SyncAccount::setSignInNeeded(bool needed) {
    if (signInNeeded_ == needed)
        return;
    signInNeeded_ = needed;
    emit signInNeededChanged(needed);
}

// Takes the old backend by value because the caller overwrites backend_ right afterwards; the
// detached task then keeps it alive until its sign-out has finished.
void SyncAccount::leaveBackend(std::shared_ptr<SyncBackend> old, const std::shared_ptr<SyncBackend>& next) {
    // A new client of the same provider has just stored its tokens under the same keys.
    if (!old || old == next || (next && old->provider() == next->provider()) || !old->isConnected())
        return;
    // The lambda captures nothing on purpose: the coroutine outlives the lambda object, so
    // captures would dangle after the first suspension, while parameters are kept in the
    // coroutine's frame.
    auto signOut = [](std::shared_ptr<SyncBackend> backend, QPointer<SyncAccount> self) -> QCoro::Task<void> {
        try {
            co_await backend->disconnect();
        } catch (const std::exception& e) {
            if (self)
                self->log(QStringLiteral("Disconnect during provider switch failed: %1").arg(lockmere::errorText(e)));
        }
    };
    runDetached(signOut(std::move(old), QPointer<SyncAccount>(this)), QStringLiteral("[SyncService] leave provider"));
}

namespace {

// The account a session belongs to: its user id, or its e-mail where the server named none.
QString accountOf(const TandrelCloudClient& client) {
    // An empty user id counts as none, so it cannot become the identity that a binding is compared
    // with.
    if (client.userId() && !client.userId()->isEmpty())
        return *client.userId();
    return client.email().value_or(QString());
}

}  // namespace

// Compares with the stored binding instead of looking at accountChange_, so transfers are already
// held back while settleAccount is still reading the registry, and also when that reading failed.
// A device without a binding has nothing to ask about and gets false.
bool SyncAccount::awaitsAccountAnswer() const {
    if (provider_ != SyncProvider::tandrel || !cloudClient_)
        return false;
    const QString account = accountOf(*cloudClient_);
    if (account.isEmpty())
        return false;
    const std::optional<CloudAccountBinding> bound = CloudAccountBinding::load();
    return bound && bound->account != account;
}

// While the question is open every vault is held, whatever its id; once it is answered, only the
// ids listed in the binding are.
bool SyncAccount::holdsBack(const QString& vaultId) const {
    if (provider_ != SyncProvider::tandrel)
        return false;
    if (awaitsAccountAnswer())
        return true;
    const std::optional<CloudAccountBinding> bound = CloudAccountBinding::load();
    return bound && bound->holds(vaultId);
}

QCoro::Task<void> SyncAccount::settleAccount() {
    std::shared_ptr<TandrelCloudClient> client = cloudClient_;
    if (provider_ != SyncProvider::tandrel || !client)
        co_return;
    const QString account = accountOf(*client);
    if (account.isEmpty())
        co_return;
    const QString email = client->email().value_or(QString());
    const std::optional<CloudAccountBinding> bound = CloudAccountBinding::load();
    if (bound && bound->account == account) {
        // Drops a question left over from another account: bound to A, signed in as B with the
        // question open, then back to A without an answer.
        accountChange_.reset();
        co_return;
    }
    QPointer<SyncAccount> self(this);
    QList<VaultRecord> records;
    try {
        records = co_await VaultRegistry::load();
    } catch (const std::exception& e) {
        // Undecided: with another account bound, nothing is transferred until the next sign-in.
        if (self)
            logFailure(lcSync(), QStringLiteral("[SyncService] reading the vaults for the account question"), e);
        co_return;
    }
    // The client may have been signed in to another account or signed out during the wait; a
    // question built for the earlier account would then be wrong.
    if (!self || accountOf(*client) != account)
        co_return;
    AccountChange change{bound ? bound->email : QString(), email, {}, {}, {}};
    for (const VaultRecord& record : records) {
        // Shared vaults are listed by id only, as the user's answer does not affect them.
        if (record.sharedVaultId) {
            change.sharedVaultIds.append(record.id);
        } else {
            change.vaultNames.append(record.name);
            change.vaultIds.append(record.id);
        }
    }
    // With an earlier binding and only shared vaults s1 and s2, the new account is bound at once
    // and both are held back. Without an earlier binding nothing is held, shared vaults included.
    if (!bound || change.vaultIds.isEmpty()) {
        // The first account of this device, or nothing to ask about.
        CloudAccountBinding{account, email, bound ? change.sharedVaultIds : QStringList()}.save();
        accountChange_.reset();
        emit changed();
        co_return;
    }
    log(QStringLiteral("Anderes Konto angemeldet: %1 Tresore warten auf die Zustimmung.").arg(change.vaultIds.size()));
    // The count is logged before this line because the move empties the lists.
    accountChange_ = std::move(change);
    emit changed();
    emit accountChangeAsked();
}

// Does nothing without an open question or a signed-in account. Take a question with vaults v1 and
// v2 and shared vault s1: yes saves a binding that holds s1, no saves one that holds s1, v1 and
// v2.
void SyncAccount::answerAccountChange(bool upload) {
    if (!accountChange_ || !cloudClient_)
        return;
    const QString account = accountOf(*cloudClient_);
    if (account.isEmpty())
        return;
    CloudAccountBinding binding{account, accountChange_->newEmail, accountChange_->sharedVaultIds};
    if (!upload)
        binding.heldVaultIds += accountChange_->vaultIds;
    // Saving is what releases the transfers, since awaitsAccountAnswer reads the stored account;
    // the reset below only takes the question off display.
    binding.save();
    log(upload ? QStringLiteral("Tresore werden in das neue Konto hochgeladen.")
               : QStringLiteral("Tresore bleiben lokal."));
    accountChange_.reset();
    emit changed();
}

void SyncAccount::markSynced() {
    setSignInNeeded(false);
    lastSync_ = QDateTime::currentDateTime();
    // A failed write costs only the time after a restart; the value in memory stays and the
    // completed sync still counts.
    try {
        Platform::preferences().setValue(lastSyncPreferenceKey(), lastSync_->toMSecsSinceEpoch());
    } catch (const std::exception& e) {
        log(QStringLiteral("Sync-Zeit speichern fehlgeschlagen: %1").arg(lockmere::errorText(e)));
    }
}

void SyncAccount::loadLastSync() {
    const std::optional<QVariant> lastMs = Platform::preferences().value(lastSyncPreferenceKey());
    bool ok = false;
    // A missing value, one that is no number, and zero or less all leave lastSync_ untouched
    // instead of showing a date around 1970.
    const qint64 ms = lastMs ? lastMs->toLongLong(&ok) : 0;
    if (ok && ms > 0)
        lastSync_ = QDateTime::fromMSecsSinceEpoch(ms);
}

QCoro::Task<void> SyncAccount::loginCloudAccount(QString email, QString password) {
    co_await signInToCloud(std::move(email), std::move(password), false);
}

QCoro::Task<void> SyncAccount::registerCloudAccount(QString email, QString password) {
    co_await signInToCloud(std::move(email), std::move(password), true);
}

QCoro::Task<void> SyncAccount::signInToCloud(QString email, QString password, bool registration) {
    errorText_.reset();
    QPointer<SyncAccount> self(this);
    // Called only to create the client when there is none; the copy below then keeps it alive
    // through the sign-in even if setCloudClient replaces the member.
    cloudClient();
    std::shared_ptr<TandrelCloudClient> client = cloudClient_;
    std::exception_ptr failure;
    try {
        if (registration)
            co_await client->registerAccount(email, password);
        else
            co_await client->login(email, password);
    } catch (...) {
        // Kept instead of handled here, so that the check of self comes before any member is
        // touched. If the account object is gone, the failure is dropped and the task ends
        // normally.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        errorText_ = syncFailureText(failure);
        emit changed();
        std::rethrow_exception(failure);
    }
    // Has to run before backend_ is replaced. When the own cloud was already active, nothing is
    // signed out, because that would discard the new session's tokens.
    leaveBackend(backend_, client);
    provider_ = SyncProvider::tandrel;
    backend_ = client;
    saveActiveProvider();
    setSignInNeeded(false);
    emit changed();
    // Comes last because settleAccount returns at once unless the own cloud is the active
    // provider.
    co_await settleAccount();
}

void SyncAccount::saveActiveProvider() {
    try {
        Platform::preferences().setValue(providerPreferenceKey(), enumName(provider_));
        qDebug().noquote() << "[SyncService] Provider gespeichert:" << enumName(provider_);
    } catch (const std::exception& e) {
        logFailure(lcSync(), QStringLiteral("[SyncService] saving the provider"), e);
    }
}

QCoro::Task<void> SyncAccount::disconnectProvider() {
    // Taking the backend out first makes isSyncConnected false during the sign-out, and a second
    // call in that time finds nothing to do.
    std::shared_ptr<SyncBackend> old = std::exchange(backend_, nullptr);
    if (!old)
        co_return;
    QPointer<SyncAccount> self(this);
    co_await old->disconnect();
    if (!self)
        co_return;
    provider_ = SyncProvider::local;
    saveActiveProvider();
    setSignInNeeded(false);
    emit changed();
}

}  // namespace lockmere
