#pragma once

#include "app/core/storage/VaultRecord.h"
#include "app/core/vault/ports/VaultPort.h"
#include "app/platform/time/Timers.h"
#include "app/sharing/TimeLimit.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

class SharingCloud;
class SharingVault;

// A message the sharing screen shows for a finished action (a snackbar).
struct SharingMessage {
    QString text;
    bool error = false;
    int durationMs = 4000;
};

// Whom to invite, as the invite dialog returns it (both trimmed).
struct InvitationRecipient {
    QString email;
    QString senderEmail;
};

// The end of an invitation: the code to hand over, or the failure message.
struct InviteOutcome {
    std::optional<QString> code;
    QString email;
    std::optional<SharingMessage> failure;
};

// Which incoming invitation an invitation link opens, and whether the match is uncertain.
struct AutoAcceptChoice {
    std::optional<nlohmann::ordered_json> invitation;
    bool warning = false;
};

// The flows of vault sharing, without any UI: loading the screen's lists, converting the current
// vault, inviting, accepting, rejecting, revoking and removing. Every flow ends in a message (or
// an outcome) instead of an exception, logs its failure as "<operation> failed: <error>", and
// changes the lists only after the backend confirmed the change. The controller concerns the
// vault service's current vault and record.
class SharingController : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using LogSink = std::function<void(const QString&)>;

    static constexpr std::chrono::milliseconds loadLimit{30000};
    static constexpr std::chrono::milliseconds actionLimit{30000};
    static constexpr int autoAcceptWarningMs = 6000;

    SharingController(SharingVault& vault, std::shared_ptr<SharingCloud> cloud,
                      std::optional<QString> invitationCode = std::nullopt, QObject* parent = nullptr);

    // --- State of the screen ---
    bool isLoading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    const QList<Json>& members() const { return members_; }
    const QList<Json>& pendingInvitations() const { return pending_; }
    const QList<Json>& incomingInvitations() const { return incoming_; }
    bool isAutoAcceptDone() const { return autoAcceptDone_; }
    const std::optional<QString>& invitationCode() const { return invitationCode_; }

    bool isOwnCloudActive() const;
    std::optional<VaultRecord> currentRecord() const;
    // The current record's name, "Standard" without one.
    QString currentVaultName() const;
    bool isCurrentVaultShared() const;
    // The current record's role; a shared record without one counts as the owner's.
    QString currentRole() const;
    // Only the owner invites and sees members and pending invitations.
    bool isCurrentVaultOwner() const;

    // --- Flows ---
    // Reloads the lists (within 30 s); then, once, arranges the auto-accept of the invitation
    // code the screen was opened with.
    QCoro::Task<void> loadData();

    QString convertConfirmationText() const;
    QCoro::Task<SharingMessage> convertToShared();

    // The sender the invite dialog proposes: the account e-mail, else the record's owner e-mail.
    QString proposedSenderEmail() const;
    QCoro::Task<InviteOutcome> sendInvitation(InvitationRecipient recipient);

    QCoro::Task<SharingMessage> acceptInvitation(Json invitation, QString code, QString password);
    // The invitation a code from a link opens: the only one, else the first whose code hash
    // matches, else the first with a warning. None without incoming invitations.
    AutoAcceptChoice chooseAutoAccept(const QString& code) const;

    QCoro::Task<SharingMessage> revokeInvitation(Json invitation);
    QCoro::Task<SharingMessage> removeMember(Json member);
    // Empty when there is nothing to say.
    QCoro::Task<SharingMessage> rejectInvitation(Json invitation);

    // --- Seams ---
    // The time limits run on `timers` (the system's until set); they must outlive the calls.
    void setTimers(Timers& timers) { timers_ = &timers; }
    void setLogSink(LogSink sink) { log_ = std::move(sink); }
    // Runs after every completed invitation and acceptance (the store-review count).
    void setReviewAction(std::function<void()> action) { reviewAction_ = std::move(action); }

signals:
    void changed();
    // The auto-accept run chose an invitation: show the accept dialog with the code (and first
    // the warning when there is one).
    void acceptDialogRequested(nlohmann::ordered_json invitation, QString code, std::optional<SharingMessage> warning);

private:
    void scheduleAutoAccept();
    void runAutoAccept();
    // Makes the owner's vault reachable for its members: records the share key the backend gave
    // it and uploads the vault through the shared-vault endpoint.
    static QCoro::Task<void> publishOwnedVault(QPointer<SharingController> self, VaultRef<SharingVault> vault,
                                               std::shared_ptr<SharingCloud> cloud, QString shareKey);
    QString recordId() const;
    void log(const QString& line) const;
    // The debug line always; the sink only while the controller exists.
    static void logTo(const QPointer<SharingController>& self, const QString& line);

    VaultRef<SharingVault> vault_;
    // Shared with the flows still running, which may outlive the screen.
    std::shared_ptr<SharingCloud> cloud_;
    std::optional<QString> invitationCode_;
    bool loading_ = false;
    std::optional<QString> error_;
    QList<Json> members_;
    QList<Json> pending_;
    QList<Json> incoming_;
    bool autoAcceptDone_ = false;
    Timers* timers_ = &Timers::system();
    LogSink log_;
    std::function<void()> reviewAction_;
};

}  // namespace lockmere
