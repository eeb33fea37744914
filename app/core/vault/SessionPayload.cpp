#include "app/core/vault/SessionPayload.h"

#include "app/core/errors/FailureLog.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultServiceSupport.h"

#include <QFile>

#include <openssl/evp.h>

#include <sys/stat.h>

#include <string_view>

namespace lockmere {

namespace {

std::optional<QByteArray> sha256Of(const QByteArray& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(content.constData(), static_cast<size_t>(content.size()), digest, &length, EVP_sha256(), nullptr) !=
        1)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

bool payloadNeededForPassword(const VaultFile& file) {
    return !file.hasWrappedKey() && !vault_support::hasMembers(file);
}

}  // namespace

void noteFileHoldingPayload(VaultSession& session) {
    struct stat before {};
    if (::stat(QFile::encodeName(session.path).constData(), &before) != 0 || !S_ISREG(before.st_mode)) {
        session.onDisk.reset();
        return;
    }
    // One read for both: the fingerprint of these bytes, and whether they hold the payload.
    const QByteArray bytes = readFileBytes(session.path, kMaxVaultFileBytes);
    const std::optional<QByteArray> digest = sha256Of(bytes);
    if (!digest || bytes.size() != static_cast<qsizetype>(before.st_size)) {
        // Changed while it was read: the slower way, without taking the payload out.
        session.onDisk = FileFingerprint::of(session.path);
        return;
    }
    session.onDisk = FileFingerprint{static_cast<qint64>(before.st_size),
                                     static_cast<qint64>(before.st_mtim.tv_sec) * 1000000000LL + before.st_mtim.tv_nsec,
                                     static_cast<quint64>(before.st_ino), *digest};
    VaultFile& file = session.file;
    if (file.data.isEmpty() || payloadNeededForPassword(file))
        return;
    // Base64 needs no escapes: a file that holds this payload holds its text as it is, after the
    // first "data" key (a file written otherwise keeps the payload in memory). Found without
    // parsing the file again: this runs at every unlock and save.
    static constexpr QByteArrayView kDataKey = "\"data\":\"";
    const qsizetype at = bytes.indexOf(kDataKey);
    if (at < 0)
        return;
    const qsizetype start = at + kDataKey.size();
    if (QByteArrayView(bytes).sliced(start).startsWith(file.data) && bytes.size() > start + file.data.size() &&
        bytes.at(start + file.data.size()) == '"')
        file.data = QByteArray();
}

std::optional<QString> sessionFileText(const VaultSession& session) {
    if (!session.file.data.isEmpty() || payloadNeededForPassword(session.file))
        return session.file.serialize();
    try {
        std::optional<VaultFile> disk = readVaultFile(session.path);
        // The same nonce and tag under the vault's key only come with the same ciphertext; a
        // write that changed only the key slots keeps them.
        if (!disk || disk->data.isEmpty() || !(disk->encryption == session.file.encryption))
            return std::nullopt;
        VaultFile file = session.file;
        file.data = std::move(disk->data);
        return file.serialize();
    } catch (const std::exception& e) {
        logFailure(lcVaultService(), QStringLiteral("sessionFileText"), e);
        return std::nullopt;
    }
}

}  // namespace lockmere
