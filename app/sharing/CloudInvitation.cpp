/*
 * Turns the two steps of accepting an invitation into cloud requests. Both start the request from
 * the stored members and read no member after the wait; the first gives back the user id from the
 * reply, the second the vault data.
 */
#include "app/sharing/CloudInvitation.h"

#include "app/sharing/SharingCloud.h"
#include "app/sharing/SharingTexts.h"

namespace lockmere {

CloudInvitation::CloudInvitation(std::shared_ptr<SharingCloud> cloud, QString codeHash, QString invitationId,
                                 QString shareKey)
    : cloud_(std::move(cloud)),
      codeHash_(std::move(codeHash)),
      invitationId_(std::move(invitationId)),
      shareKey_(std::move(shareKey)) {}

QCoro::Task<std::optional<QString>> CloudInvitation::acceptWithSlot(MemberSlot slot) {
    // Held in the coroutine frame, so the cloud outlives the pending request even if this object
    // is released meanwhile.
    std::shared_ptr<SharingCloud> cloud = cloud_;
    SharingCloud::Json kdf = SharingCloud::Json::object();
    kdf["algorithm"] = "argon2id";
    kdf["salt"] = slot.kdf.salt.toStdString();
    kdf["memory"] = slot.kdf.memory;
    kdf["iterations"] = slot.kdf.iterations;
    kdf["parallelism"] = slot.kdf.parallelism;
    // The vault key leaves only in wrapped form, with the IV and tag needed to unwrap it.
    QCoro::Task<SharingCloud::Json> accepting = cloud->acceptInvitation(
        codeHash_, invitationId_, kdf, shareKey_, slot.wrappedVaultKey, slot.wrappingIv, slot.wrappingTag);
    const SharingCloud::Json reply = co_await std::move(accepting);
    co_return jsonText(reply, "userId");
}

QCoro::Task<std::optional<QString>> CloudInvitation::sharedVaultFile() {
    std::shared_ptr<SharingCloud> cloud = cloud_;
    QCoro::Task<std::optional<QString>> fetching = cloud->getSharedVaultData(shareKey_);
    std::optional<QString> data = co_await std::move(fetching);
    co_return data;
}

}  // namespace lockmere
