/*
 * Runs the sharing flows as coroutines. Each flow copies the cloud pointer and a QPointer to the
 * controller before it first suspends, and after resuming it touches members only while that
 * QPointer is set. An exception from the vault or the backend is kept as an exception_ptr, logged,
 * and turned into a user text by sharingFailureText(). loadData() replaces the lists as a whole,
 * while accepting, revoking, removing and rejecting take out single entries once the backend call
 * has succeeded; changed() announces both. Converting and inviting end with a reload, and a
 * successful reload may also start the one-time auto-accept.
 */
#include "app/sharing/SharingController.h"

#include "app/core/crypto/InvitationCode.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/ports/SharingVault.h"
#include "app/sharing/CloudInvitation.h"
#include "app/sharing/SharingCloud.h"
#include "app/sharing/SharingFailureText.h"
#include "app/sharing/SharingLog.h"
#include "app/sharing/SharingTexts.h"

#include <QTimer>

#include <exception>

namespace lockmere {

namespace {

// Becomes error_ when loadData() finds another sync provider active.
const QString kHintText = QStringLiteral(
    "Vault-Sharing ist mit Tandrel Cloud möglich.\nVerbinde dich unter Einstellungen > Sync mit Tandrel Cloud.");
const QString kOnlyOwnCloudText = QStringLiteral("Nur mit Tandrel-Cloud verfuegbar.");

// Rethrows the stored exception to reach its type; the result goes into log lines only. The
// pointer must not be null, because rethrowing a null exception_ptr is undefined behaviour.
QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return lockmere::errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Only selects the wording of the log line; the text for the user is chosen separately in
// sharingFailureText().
bool isTimeout(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TimeLimitExceeded&) {
        return true;
    } catch (...) {
        return false;
    }
}

SharingMessage failure(const QString& text) { return SharingMessage{text, true}; }
SharingMessage confirmation(const QString& text) { return SharingMessage{text, false}; }

// Reads leniently: a reply that is no object, a missing key or a value that is no array gives an
// empty list, and elements that are no objects are skipped. For example, {"members": [{"userId":
// "a"}, null, 7]} gives one entry for "members" and none for "pendingInvitations".
QList<nlohmann::ordered_json> objectsOf(const nlohmann::ordered_json& reply, const char* key) {
    QList<nlohmann::ordered_json> list;
    if (!reply.is_object())
        return list;
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_array())
        return list;
    for (const auto& element : *it) {
        if (element.is_object())
            list.append(element);
    }
    return list;
}

// For fields without which an invitation cannot be accepted. The exception ends in the catch block
// of acceptInvitation(): the log names the key, for instance "Einladung ohne wrappingIv", while
// the user sees the general text for accepting.
QString requiredText(const nlohmann::ordered_json& invitation, const char* key) {
    if (std::optional<QString> text = jsonText(invitation, key))
        return *text;
    throw std::runtime_error(std::string("Einladung ohne ") + key);
}

// Collects the replies so that the controller's lists change only after all requests have
// succeeded. Unset members and pending mean "not requested", which differs from an empty list:
// loadData() then leaves the controller's own lists as they are.
struct LoadedLists {
    QList<nlohmann::ordered_json> incoming;
    std::optional<QList<nlohmann::ordered_json>> members;
    std::optional<QList<nlohmann::ordered_json>> pending;
};

}  // namespace

// The cloud pointer must not be null, since the methods dereference it unchecked. Without an
// invitation code the auto-accept never starts.
SharingController::SharingController(SharingVault& vault, std::shared_ptr<SharingCloud> cloud,
                                     std::optional<QString> invitationCode, QObject* parent)
    : QObject(parent), vault_(&vault), cloud_(std::move(cloud)), invitationCode_(std::move(invitationCode)) {}

bool SharingController::isOwnCloudActive() const { return cloud_->isOwnCloudActive(); }

// The reference to the vault can become empty during the controller's life, hence the test. The
// record is a copy: a change to it has to go back through updateVaultRecord(), as
// publishOwnedVault() does.
std::optional<VaultRecord> SharingController::currentRecord() const {
    return vault_ ? vault_->currentRecord() : std::nullopt;
}

QString SharingController::currentVaultName() const {
    const std::optional<VaultRecord> record = currentRecord();
    return record ? record->name : QStringLiteral("Standard");
}

bool SharingController::isCurrentVaultShared() const {
    const std::optional<VaultRecord> record = currentRecord();
    return record && record->isShared;
}

// Also gives "owner" when there is no record at all, so it suits display. Requests meant for
// owners depend on isCurrentVaultOwner(), which needs a shared record.
QString SharingController::currentRole() const {
    const std::optional<VaultRecord> record = currentRecord();
    return record && record->role ? *record->role : QStringLiteral("owner");
}

bool SharingController::isCurrentVaultOwner() const {
    const std::optional<VaultRecord> record = currentRecord();
    return record && record->isShared && record->role == QStringLiteral("owner");
}

// The id sent to the backend for the current vault; "default" stands in when there is no record.
QString SharingController::recordId() const {
    const std::optional<VaultRecord> record = currentRecord();
    return record ? record->id : QStringLiteral("default");
}

void SharingController::log(const QString& line) const {
    qCDebug(lcSharing).noquote() << line;
    if (log_)
        log_(line);
}

// Static and given the QPointer, so a flow can still report its failure after the controller has
// been destroyed.
void SharingController::logTo(const QPointer<SharingController>& self, const QString& line) {
    if (self)
        self->log(line);
    else
        qCDebug(lcSharing).noquote() << line;
}

// --- Loading ---

QCoro::Task<void> SharingController::loadData() {
    // Both locals live in the coroutine frame: the shared pointer keeps the cloud alive if the
    // controller is destroyed while this is suspended, and the QPointer then reads as null.
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QPointer<SharingController> self(this);
    loading_ = true;
    error_.reset();
    emit changed();
    if (!cloud->isOwnCloudActive()) {
        // This early exit has to reset loading_ as well, otherwise the screen would stay in its
        // loading state. The lists are left alone.
        loading_ = false;
        error_ = kHintText;
        emit changed();
        co_return;
    }
    // Role and id are read before the first suspension, so the requests stay with this vault even
    // if another one becomes current in the meantime.
    const std::optional<VaultRecord> record = currentRecord();
    const bool owner = isCurrentVaultOwner();
    const QString vaultId = record ? record->id : recordId();
    // Captures nothing on purpose: captures live in the lambda object and not in the coroutine
    // frame, so values needed after a suspension are passed as parameters. The requests run one
    // after the other, and if the second one throws, the result of the first is dropped too.
    auto load = [](SharingCloud& cloud, bool owner, QString vaultId) -> QCoro::Task<LoadedLists> {
        LoadedLists lists;
        lists.incoming = co_await cloud.getPendingInvitations();
        if (owner) {
            const SharingCloud::Json reply = co_await cloud.getVaultMembers(vaultId);
            lists.members = objectsOf(reply, "members");
            lists.pending = objectsOf(reply, "pendingInvitations");
        }
        co_return lists;
    };
    std::exception_ptr failed;
    std::optional<LoadedLists> lists;
    try {
        // Named: GCC 12 destroys a temporary inside a co_await expression twice.
        QCoro::Task<LoadedLists> loading = load(*cloud, owner, vaultId);
        // One limit covers both requests together: if the first takes 20 s of the 30 s, the second
        // has 10 s left.
        QCoro::Task<LoadedLists> limited = withTimeLimit<LoadedLists>(std::move(loading), loadLimit, *timers_);
        lists = co_await std::move(limited);
    } catch (...) {
        failed = std::current_exception();
    }
    // Has to come before any access to a member, because the controller may have been destroyed
    // during the wait.
    if (!self)
        co_return;
    // Cleared before scheduleAutoAccept() is reached, which does nothing while loading_ is set.
    loading_ = false;
    if (failed) {
        if (isTimeout(failed))
            logTo(self, QStringLiteral("_loadData timeout after 30s: ") + describe(failed));
        else
            logTo(self, QStringLiteral("_loadData failed: ") + describe(failed));
        // The lists from an earlier load stay in place beside the error text.
        error_ = sharingFailureText(SharingAction::load, failed);
        emit changed();
        co_return;
    }
    incoming_ = std::move(lists->incoming);
    if (lists->members)
        members_ = std::move(*lists->members);
    if (lists->pending)
        pending_ = std::move(*lists->pending);
    emit changed();
    scheduleAutoAccept();
}

// An empty incoming list does not use up the single attempt, so a later reload can still trigger
// it. The controller is the timer's context object, so the callback is dropped if the controller
// is destroyed first.
void SharingController::scheduleAutoAccept() {
    if (!invitationCode_ || loading_ || incoming_.isEmpty() || autoAcceptDone_)
        return;
    // Set when the run is scheduled and not when it happens, so a second load finishing before the
    // timer fires cannot queue another dialog.
    autoAcceptDone_ = true;
    // After the frame that shows the loaded lists.
    QTimer::singleShot(0, this, [this] { runAutoAccept(); });
}

// Chooses from the list as it is when the timer fires. If the list has become empty since
// scheduling, no dialog opens and the attempt counts as used. The code can be dereferenced because
// scheduleAutoAccept(), the only caller, has checked it.
void SharingController::runAutoAccept() {
    const AutoAcceptChoice choice = chooseAutoAccept(*invitationCode_);
    if (!choice.invitation)
        return;
    std::optional<SharingMessage> warning;
    if (choice.warning)
        warning = SharingMessage{QStringLiteral("Automatische Code-Zuordnung fehlgeschlagen — bitte den Tresor-Namen "
                                                "vor dem Annehmen pruefen."),
                                 true, autoAcceptWarningMs};
    emit acceptDialogRequested(*choice.invitation, *invitationCode_, warning);
}

// Example: if the code hashes to h2, the incoming hashes [h1, h2] give the second invitation
// without a warning, and [h1, h3] give the first with a warning. A list holding one invitation
// gives that one without hashing the code.
AutoAcceptChoice SharingController::chooseAutoAccept(const QString& code) const {
    if (incoming_.isEmpty())
        return {};
    if (incoming_.size() == 1)
        return AutoAcceptChoice{incoming_.first(), false};
    // A code that cannot be hashed must not stop the dialog: the exception is logged and the
    // choice falls through to the first invitation with a warning.
    try {
        const QString hash = codeHash(code);
        for (const Json& invitation : incoming_) {
            if (jsonText(invitation, "codeHash") == hash)
                return AutoAcceptChoice{invitation, false};
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("autoAccept hash-match fallback: ") + lockmere::errorText(e));
    }
    return AutoAcceptChoice{incoming_.first(), true};
}

// --- Converting ---

QString SharingController::convertConfirmationText() const {
    return QStringLiteral(
               "Der Tresor \"%1\" wird in einen geteilten Tresor umgewandelt.\n\nDanach kannst du andere "
               "Personen per Einladungscode einladen.\n\nDiese Aktion kann nicht rueckgaengig gemacht "
               "werden.")
        .arg(currentVaultName());
}

QCoro::Task<SharingMessage> SharingController::convertToShared() {
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QPointer<SharingController> self(this);
    // The key under which the owner is entered as a member: the account's user id, else its
    // e-mail, else the literal "owner". Empty strings count as absent, so an empty id with an
    // e-mail present gives the e-mail. Unlike inviting, converting also goes ahead without the own
    // cloud, and then uses "owner" and an empty e-mail.
    QString memberKey = QStringLiteral("owner");
    QString email;
    if (cloud->isOwnCloudActive()) {
        const std::optional<QString> userId = cloud->accountUserId();
        const std::optional<QString> accountEmail = cloud->accountEmail();
        if (userId && !userId->isEmpty())
            memberKey = *userId;
        else if (accountEmail && !accountEmail->isEmpty())
            memberKey = *accountEmail;
        email = accountEmail.value_or(QString());
    }
    std::exception_ptr failed;
    try {
        // Thrown inside the try block so that a missing vault takes the same path to log and
        // message as any other failure.
        if (!vault_)
            throw vaultLockedError();
        co_await vault_->convertToSharedVault(memberKey, email);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        logTo(self, QStringLiteral("convertToSharedVault failed: ") + describe(failed));
        co_return failure(sharingFailureText(SharingAction::convert, failed));
    }
    // The vault may now be shared and owned, so the reload can fetch members and pending
    // invitations. A failed reload shows up in error_ and does not change the success reported
    // here.
    if (self)
        co_await loadData();
    co_return confirmation(QStringLiteral("Tresor wird jetzt geteilt!"));
}

// --- Inviting ---

QString SharingController::proposedSenderEmail() const {
    // An empty account e-mail counts as none and falls through to the record.
    if (const std::optional<QString> email = cloud_->accountEmail(); email && !email->isEmpty())
        return *email;
    const std::optional<VaultRecord> record = currentRecord();
    if (record && record->ownerEmail)
        return *record->ownerEmail;
    return QString();
}

QCoro::Task<InviteOutcome> SharingController::sendInvitation(InvitationRecipient recipient) {
    // The vault reference is copied along with the other two because publishing still needs it
    // after a suspension, when the controller may be gone.
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QPointer<SharingController> self(this);
    VaultRef<SharingVault> vault = vault_;
    // Without the own cloud nothing registers the invitation: no backend would know the code,
    // so accepting it could never succeed. Reporting success (or sending the invitation
    // e-mail, `sendInviteEmail`) would announce an invitation that cannot work, so it is refused.
    if (!cloud->isOwnCloudActive())
        co_return InviteOutcome{std::nullopt, recipient.email, failure(kOnlyOwnCloudText)};
    const QString vaultName = currentVaultName();
    std::exception_ptr failed;
    CreatedInvitation invitation;
    try {
        if (!vault)
            throw vaultLockedError();
        invitation = vault->createInvitation();
        // The backend call carries the hash, not the code itself. The plain code leaves this flow
        // only through the InviteOutcome, for the user to hand over.
        const QString hash = codeHash(invitation.code);
        const QString vaultId = recordId();
        const SharingCloud::Json reply =
            co_await cloud->shareVault(hash, recipient.email, vaultId, vaultName, invitation.wrappedVaultKey,
                                       invitation.wrappingIv, invitation.wrappingTag);
        // A reply without a share key skips publishing and still counts as success. A failed
        // upload is only logged inside publishOwnedVault(), whereas an exception from its record
        // update arrives in the catch block below.
        if (const std::optional<QString> shareKey = jsonText(reply, "shareKey"))
            co_await publishOwnedVault(self, vault, cloud, *shareKey);
        if (self && self->reviewAction_)
            self->reviewAction_();
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        logTo(self, QStringLiteral("createInvitation failed: ") + describe(failed));
        co_return InviteOutcome{std::nullopt, recipient.email,
                                failure(sharingFailureText(SharingAction::invite, failed))};
    }
    // Brings the new invitation into the pending list. The code is returned whatever the reload
    // does.
    if (self)
        co_await loadData();
    co_return InviteOutcome{invitation.code, recipient.email, std::nullopt};
}

// Static with parameters by value, so the coroutine owns what it uses and does not depend on the
// controller; self serves only for logging.
QCoro::Task<void> SharingController::publishOwnedVault(QPointer<SharingController> self, VaultRef<SharingVault> vault,
                                                       std::shared_ptr<SharingCloud> cloud, QString shareKey) {
    if (!vault)
        co_return;
    std::optional<VaultRecord> record = vault->currentRecord();
    // The share key is recorded once. With a later invitation the record already has one and the
    // update is skipped, but the upload still runs.
    if (record && !record->sharedVaultId) {
        record->sharedVaultId = shareKey;
        co_await vault->updateVaultRecord(*record);
    }
    // Tested again because the vault or its file may have gone away while the record was being
    // saved.
    if (!vault || !vault->file())
        co_return;
    const std::optional<QString> text = vault->currentVaultFileJson();
    if (!text)
        co_return;
    try {
        // Text and sync metadata are read without a suspension in between, so they describe the
        // same state of the file. A failure stays here as a log line, and the invitation remains
        // valid.
        co_await cloud->syncSharedVault(*text, vault->file()->sync, shareKey);
    } catch (const std::exception& e) {
        logTo(self, QStringLiteral("shared vault upload failed: ") + lockmere::errorText(e));
    }
}

// --- Accepting ---

QCoro::Task<SharingMessage> SharingController::acceptInvitation(Json invitation, QString code, QString password) {
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QPointer<SharingController> self(this);
    VaultRef<SharingVault> vault = vault_;
    // Without the own cloud no backend would learn of the new member, and the shared vault's
    // file could never be fetched: the vault would stay empty and unopenable.
    if (!cloud->isOwnCloudActive())
        co_return failure(kOnlyOwnCloudText);
    std::exception_ptr failed;
    AcceptedVault accepted;
    // Read outside the try block and kept as optionals, because the cleanup of the list after the
    // acceptance needs them too.
    std::optional<QString> invitationId = jsonText(invitation, "invitationId");
    std::optional<QString> shareKey = jsonText(invitation, "shareKey");
    try {
        if (!vault)
            throw vaultLockedError();
        InvitationAcceptance acceptance;
        acceptance.code = code;
        acceptance.masterPassword = password;
        acceptance.userId = cloud->accountUserId();
        acceptance.memberEmail = cloud->accountEmail().value_or(QString());
        // The required fields are read before the backend is contacted, so an incomplete
        // invitation fails without using it up.
        acceptance.wrappedVaultKey = requiredText(invitation, "wrappedVaultKey");
        acceptance.wrappingIv = requiredText(invitation, "wrappingIv");
        acceptance.wrappingTag = requiredText(invitation, "wrappingTag");
        acceptance.shareKey = requiredText(invitation, "shareKey");
        acceptance.ownerEmail = jsonText(invitation, "ownerEmail").value_or(QString());
        // The names already in use go to acceptedVaultName() together with the length limit, as
        // input for naming the new vault.
        QStringList taken;
        for (const VaultRecord& existing : vault->records())
            taken.append(existing.name);
        acceptance.vaultName = acceptedVaultName(jsonText(invitation, "vaultName"), acceptance.ownerEmail, taken,
                                                 VaultRegistry::kMaxNameLength);
        // Has to be built before the next line, which moves acceptance and its share key away. It
        // lives in this coroutine's frame until the awaited task is done, so the vault can call it
        // across suspensions.
        CloudInvitation backend(cloud, codeHash(code), invitationId.value_or(QString()), acceptance.shareKey);
        QCoro::Task<AcceptedVault> accepting = vault->acceptInvitation(std::move(acceptance), backend);
        accepted = co_await std::move(accepting);
        if (self && self->reviewAction_)
            self->reviewAction_();
    } catch (...) {
        failed = std::current_exception();
    }
    // The invitation stays in incoming_, so the user can try again.
    if (failed) {
        logTo(self, QStringLiteral("acceptInvitation failed: ") + describe(failed));
        co_return failure(sharingFailureText(SharingAction::accept, failed));
    }
    // The backend accepted: the invitation is used up, whether or not the contents arrived.
    if (self) {
        // Matches by id or by share key. The tests for a value matter because two empty optionals
        // compare equal: without them, an invitation lacking an id would also remove other entries
        // lacking one.
        incoming_.removeIf([&](const Json& element) {
            return (invitationId && jsonText(element, "invitationId") == invitationId) ||
                   (shareKey && jsonText(element, "shareKey") == shareKey);
        });
        emit changed();
    }
    // Reported as an error although the vault was added, because its contents are not stored yet.
    // The reason goes to the log and the user gets the vault's name.
    if (!accepted.complete) {
        logTo(self, QStringLiteral("acceptInvitation: shared vault contents not stored: ") + accepted.missing);
        co_return failure(acceptedWithoutContentsText(accepted.record.name));
    }
    co_return confirmation(QStringLiteral("Tresor \"%1\" hinzugefuegt!").arg(accepted.record.name));
}

// --- Revoking, removing, rejecting ---

QCoro::Task<SharingMessage> SharingController::revokeInvitation(Json invitation) {
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QPointer<SharingController> self(this);
    // Entries of the pending list carry their key as "id", those of the incoming list as
    // "invitationId".
    const std::optional<QString> id = jsonText(invitation, "id");
    const QString vaultId = recordId();
    std::exception_ptr failed;
    try {
        QCoro::Task<void> revoking = cloud->revokeInvitation(vaultId, id.value_or(QString()));
        // Running out of time does not tell whether the backend acted, so pending_ keeps the entry
        // until a later load shows the real state.
        QCoro::Task<void> limited = withTimeLimit(std::move(revoking), actionLimit, *timers_);
        co_await std::move(limited);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        if (isTimeout(failed))
            logTo(self, QStringLiteral("revokeInvitation timeout: ") + describe(failed));
        else
            logTo(self, QStringLiteral("revokeInvitation failed: ") + describe(failed));
        co_return failure(sharingFailureText(SharingAction::revoke, failed));
    }
    if (self) {
        pending_.removeIf([&](const Json& element) { return jsonText(element, "id") == id; });
        emit changed();
    }
    co_return confirmation(QStringLiteral("Einladung zurueckgezogen."));
}

QCoro::Task<SharingMessage> SharingController::removeMember(Json member) {
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QPointer<SharingController> self(this);
    // The user id identifies the member for the backend and for the list; the e-mail is used only
    // in the final message.
    const std::optional<QString> userId = jsonText(member, "userId");
    const QString email = jsonText(member, "email").value_or(QString());
    const QString vaultId = recordId();
    std::exception_ptr failed;
    try {
        QCoro::Task<void> removing = cloud->removeVaultMember(vaultId, userId.value_or(QString()));
        QCoro::Task<void> limited = withTimeLimit(std::move(removing), actionLimit, *timers_);
        co_await std::move(limited);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        if (isTimeout(failed))
            logTo(self, QStringLiteral("removeVaultMember timeout: ") + describe(failed));
        else
            logTo(self, QStringLiteral("removeVaultMember failed: ") + describe(failed));
        co_return failure(sharingFailureText(SharingAction::removeMember, failed));
    }
    if (self) {
        members_.removeIf([&](const Json& element) { return jsonText(element, "userId") == userId; });
        emit changed();
    }
    co_return confirmation(email + QStringLiteral(" entfernt."));
}

QCoro::Task<SharingMessage> SharingController::rejectInvitation(Json invitation) {
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QPointer<SharingController> self(this);
    if (!cloud->isOwnCloudActive())
        co_return confirmation(kOnlyOwnCloudText);
    const std::optional<QString> invitationId = jsonText(invitation, "invitationId");
    std::exception_ptr failed;
    try {
        // Runs without a time limit, which fits the reject entry in textsOf() having no time-out
        // text.
        QCoro::Task<void> rejecting = cloud->rejectInvitation(invitationId.value_or(QString()),
                                                              jsonText(invitation, "shareKey").value_or(QString()));
        co_await std::move(rejecting);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        logTo(self, QStringLiteral("rejectInvitation failed: ") + describe(failed));
        co_return failure(sharingFailureText(SharingAction::reject, failed));
    }
    // The entry is taken out locally without a reload, and only if the controller still exists.
    // The confirmation is returned either way.
    if (self) {
        incoming_.removeIf([&](const Json& element) { return jsonText(element, "invitationId") == invitationId; });
        emit changed();
    }
    co_return confirmation(QStringLiteral("Einladung abgelehnt."));
}

}  // namespace lockmere
