/*
 * Plays the cloud in memory, without a network. Each backend method first awaits the private
 * call(), which logs the operation, waits at the gate and may throw; only past that point does it
 * keep arguments or return a copy of its reply field. A failed call therefore appears in calls but
 * leaves lastShare, lastAccept, registered and uploads as they were. The account getters skip all
 * this and read their fields directly.
 */
#pragma once

// A scripted own cloud for the sharing flows: records every call, answers from its fields, and
// can hold a call back until the test releases it.

#include "app/core/errors/Exceptions.h"
#include "app/core/vault/Completion.h"
#include "app/sharing/SharingCloud.h"

#include <QStringList>

#include <memory>

namespace lockmere::test {

// A list of backend records, appended one by one: a braced list would be taken for one JSON array.
template <typename... Items>
QList<nlohmann::ordered_json> jsonList(const Items&... items) {
    // The fold appends from left to right, so the list keeps the argument order: two objects give
    // a list of size 2, no arguments an empty one.
    QList<nlohmann::ordered_json> list;
    (list.append(nlohmann::ordered_json(items)), ...);
    return list;
}

class FakeSharingCloud final : public SharingCloud {
public:
    bool ownCloud = true;
    bool signedIn = true;
    std::optional<QString> email = QStringLiteral("anna@example.org");
    std::optional<QString> userId = QStringLiteral("u-anna");

    // Some entries carry arguments after the name, separated by spaces, as in "revokeInvitation v1
    // i7".
    QStringList calls;  // operation names in call order
    QList<Json> pendingInvitations;
    Json members = Json::object();
    Json shareReply = Json::object();
    Json acceptReply = Json::object();
    Json firmReply = {{"shareKey", "firm-key"}, {"vaultName", "Firma GmbH"}};
    std::optional<QString> sharedData;
    // Compared as a prefix of the entry in calls: "removeVaultMember" fails every removal,
    // "removeVaultMember v1 u2" only those whose entry begins that way, which includes u21.
    std::optional<QString> failing;    // the operation that throws
    std::shared_ptr<Completion> hold;  // when set, every backend call waits for it
    QList<Json> registered;            // bodies of registerFirmVault
    QStringList uploads;               // file texts of syncSharedVault

    bool isOwnCloudActive() const override { return ownCloud; }
    bool isSignedIn() const override { return signedIn; }
    std::optional<QString> accountEmail() const override { return email; }
    std::optional<QString> accountUserId() const override { return userId; }

    QCoro::Task<Json> shareVault(QString codeHash, QString email, QString vaultId, QString vaultName, QString wrapped,
                                 QString iv, QString tag) override {
        co_await call("shareVault");
        // The parameter email hides the field of the same name, so this records the address passed
        // in, not the one accountEmail() returns.
        lastShare = {{"codeHash", codeHash.toStdString()},       {"email", email.toStdString()},
                     {"vaultId", vaultId.toStdString()},         {"vaultName", vaultName.toStdString()},
                     {"wrappedVaultKey", wrapped.toStdString()}, {"wrappingIv", iv.toStdString()},
                     {"wrappingTag", tag.toStdString()}};
        co_return copyOf(shareReply);
    }
    QCoro::Task<Json> acceptInvitation(QString codeHash, QString invitationId, Json kdf, QString shareKey,
                                       QString wrapped, QString iv, QString tag) override {
        co_await call("acceptInvitation");
        lastAccept = {{"codeHash", codeHash.toStdString()},
                      {"invitationId", invitationId.toStdString()},
                      {"kdf", kdf},
                      {"shareKey", shareKey.toStdString()},
                      {"wrappedVaultKey", wrapped.toStdString()},
                      {"wrappingIv", iv.toStdString()},
                      {"wrappingTag", tag.toStdString()}};
        co_return copyOf(acceptReply);
    }
    // The unnamed second argument is dropped; a test cannot check it through this class.
    QCoro::Task<void> rejectInvitation(QString invitationId, QString) override {
        co_await call("rejectInvitation " + invitationId);
    }
    QCoro::Task<QList<Json>> getPendingInvitations() override {
        co_await call("getPendingInvitations");
        co_return copyOf(pendingInvitations);
    }
    QCoro::Task<Json> getVaultMembers(QString vaultId) override {
        co_await call("getVaultMembers " + vaultId);
        co_return copyOf(members);
    }
    QCoro::Task<void> revokeInvitation(QString vaultId, QString invitationId) override {
        co_await call("revokeInvitation " + vaultId + " " + invitationId);
    }
    QCoro::Task<void> removeVaultMember(QString vaultId, QString userId) override {
        co_await call("removeVaultMember " + vaultId + " " + userId);
    }
    QCoro::Task<Json> registerFirmVault(QString name, QString wrapped, QString iv, QString tag) override {
        co_await call("registerFirmVault");
        registered.append(Json{{"name", name.toStdString()},
                               {"wrappedVaultKey", wrapped.toStdString()},
                               {"wrappingIv", iv.toStdString()},
                               {"wrappingTag", tag.toStdString()}});
        co_return copyOf(firmReply);
    }
    QCoro::Task<std::optional<QString>> getSharedVaultData(QString) override {
        co_await call("getSharedVaultData");
        co_return copyOf(sharedData);
    }
    QCoro::Task<void> syncSharedVault(QString fileText, SyncMeta, QString) override {
        co_await call("syncSharedVault");
        uploads.append(fileText);
    }

    // Holds the latest call that got through, while registered and uploads gain an entry per call.
    Json lastShare;
    Json lastAccept;

private:
    // A copy to return: co_return of a member would move the member itself out.
    template <typename T>
    static T copyOf(const T& value) {
        return value;
    }

    QCoro::Task<void> call(QString name) {
        // Logged before the wait, so a test can see that a call has arrived while it is still
        // held.
        calls.append(name);
        // The local copy keeps the Completion alive during the wait even if the test resets hold
        // meanwhile; later calls then pass without waiting.
        if (std::shared_ptr<Completion> gate = hold)
            co_await *gate;
        // Checked after the wait, so setting failing before releasing the gate makes a held call
        // fail.
        if (failing && name.startsWith(*failing))
            throw TandrelCloudException(QStringLiteral("Server-Fehler (Status: 500)"));
    }
};

}  // namespace lockmere::test
