/*
 * Creates a company vault in steps that each build on the one before: local checks, registration
 * at the cloud, registry record, encrypted file, background session, upload. One fresh vault key
 * runs through them. It is wrapped under the open vault's master key, and that same wrapped copy
 * goes both to the cloud and into the owner slot.
 */
#include "app/sharing/FirmVaults.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultText.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/time/Clock.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/ports/SharingVault.h"
#include "app/sharing/SharingCloud.h"
#include "app/sharing/SharingLog.h"

#include <QPointer>

namespace lockmere {

namespace {

const QString kBadReplyText = QStringLiteral("Ungültige Antwort vom Server.");

// A missing key, a value that is not a string and a reply that is not an object all give nullopt,
// so a malformed reply does not surface as a JSON library exception.
std::optional<QString> textOf(const SharingCloud::Json& object, const char* key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The registry limits, checked before the backend registers anything.
QCoro::Task<void> requireRegistryRoom(QString name) {
    // Surrounding spaces do not count: a name of blanks is refused as empty.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > VaultRegistry::kMaxNameLength)
        throw LocalStorageException(vaultNameLengthText(), ErrorKind::invalid);
    const QList<VaultRecord> records = co_await VaultRegistry::load();
    if (records.size() >= VaultRegistry::kMaxVaults)
        throw LocalStorageException(tooManyVaultsText(), ErrorKind::tooLarge);
}

}  // namespace

QCoro::Task<VaultRecord> FirmVaults::createFirmVault(SharingVault& service, QString name) {
    if (!service.file())
        throw VaultServiceException(vaultNotUnlockedText(), ErrorKind::locked);
    if (!cloud_.isSignedIn())
        throw VaultServiceException(firmVaultNeedsCloudText(), ErrorKind::network);
    // The owner slot is keyed by the account and opens with the current master password: both
    // must be known, or the new vault could never be opened.
    const std::optional<QString> userId = cloud_.accountUserId();
    if (!userId || userId->isEmpty())
        throw VaultServiceException(firmVaultNeedsCloudText(), ErrorKind::network);
    // Both are taken before the first co_await, so the wrapping key and the parameters stored
    // beside it stay a matching pair even if the vault changes while this coroutine waits.
    std::optional<SecureBytes> masterKey = service.masterKeyCopy();
    const std::optional<KdfParams> kdf = service.kdf();
    if (!masterKey || !kdf)
        throw VaultServiceException(vaultNotUnlockedText(), ErrorKind::locked);
    // A missing address is no reason to refuse, since the slot is keyed by the user id.
    const QString email = cloud_.accountEmail().value_or(QString());
    // From here on the vault is reached through this reference and tested before each use, because
    // it may be gone after a wait.
    VaultRef<SharingVault> vault(&service);

    co_await requireRegistryRoom(name);
    SecureBytes vaultKey = newVaultKey();
    const EncryptedBlob wrapped = wrapKey(vaultKey, *masterKey);
    const SharingCloud::Json reply =
        co_await cloud_.registerFirmVault(name, wrapped.ciphertext, wrapped.iv, wrapped.tag);
    const std::optional<QString> shareKey = textOf(reply, "shareKey");
    const std::optional<QString> vaultName = textOf(reply, "vaultName");
    if (!shareKey || !vaultName)
        throw VaultServiceException(kBadReplyText);

    // The record takes the name from the reply, not the argument. Its id also names the vault file
    // below, so it has to be added first.
    VaultRecord record = co_await VaultRegistry::add(*vaultName);
    record.isFirmVault = true;
    record.isShared = true;
    record.sharedVaultId = shareKey;
    record.role = QStringLiteral("editor");
    co_await VaultRegistry::update(record);

    const VaultData data = VaultData::create();
    const VaultMember owner{email, VaultMemberRole::owner, wrapped.ciphertext, wrapped.iv, wrapped.tag, *kdf};
    const QString path = vaultFilePath(record.id);
    VaultFile file;
    {
        // The block ends the plaintext's lifetime as soon as the encrypted file is built.
        const SecureBytes plaintext = encodePayloadUtf8(data);
        file = buildSharedVaultFile(plaintext, vaultKey, *userId, owner, vault ? vault->deviceId() : QString(),
                                    Clock::nowMs());
    }
    writeVaultFile(path, file);
    // The session gets clones, as the local keys are cleared right after.
    if (vault)
        vault->addBackgroundSession(record.id,
                                    VaultSession{data, file, masterKey->clone(), vaultKey.clone(), kdf, path});
    // Dropped before the upload, so that no key copy stays in the coroutine frame while it waits
    // for the network.
    masterKey.reset();
    vaultKey.clear();

    try {
        const QString text = file.serialize();
        co_await cloud_.syncSharedVault(text, file.sync, *shareKey);
    } catch (const std::exception& e) {
        // The failure ends here: the record and the file already exist, so the vault counts as
        // created without its first upload.
        logFailure(lcSharing(), QStringLiteral("createFirmVault: first upload"), e);
    }
    if (vault)
        co_await vault->reloadRegistry();
    co_return record;
}

}  // namespace lockmere
