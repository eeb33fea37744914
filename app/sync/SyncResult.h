#pragma once

#include "app/sync/SyncAction.h"

#include <QString>

#include <optional>

namespace lockmere {

// Why a run ended in `error`, so that a caller can tell a failure worth retrying (no network,
// a time-out) from one that is not.
enum class SyncFailureKind { none, network, timeout, other };

// What one sync run did, with the German text for the user and, after a download (or the
// upload that settled a conflict), the vault-file text. Made only through the named
// constructors.
class SyncResult {
public:
    static SyncResult error(QString message, SyncFailureKind kind = SyncFailureKind::other);
    static SyncResult accessRevoked();
    static SyncResult pulledRemote(QString fileText);
    static SyncResult noChange();
    static SyncResult pushedLocal();
    static SyncResult conflictResolved(QString fileText);
    // Both copies had changed since this device's last sync and were merged; `fileText` is the
    // merged file that was uploaded. Action `conflictResolved`, with the notice for the user.
    static SyncResult merged(QString fileText, int conflicts);

    SyncAction action() const { return action_; }
    const QString& message() const { return message_; }
    const std::optional<QString>& data() const { return data_; }
    // `none` unless the action is `error`.
    SyncFailureKind failureKind() const { return failureKind_; }
    // True for the result of `merged`.
    bool isMerge() const { return merge_; }

private:
    SyncResult(SyncAction action, QString message, std::optional<QString> data,
               SyncFailureKind kind = SyncFailureKind::none)
        : action_(action), message_(std::move(message)), data_(std::move(data)), failureKind_(kind) {}

    SyncAction action_;
    QString message_;
    std::optional<QString> data_;
    SyncFailureKind failureKind_;
    bool merge_ = false;
};

}  // namespace lockmere
