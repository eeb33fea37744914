/*
 * Opens a vault file in two steps: a master key unwraps the vault key from a slot, and the vault
 * key decrypts the payload. Without a slot, the master key decrypts the payload directly. Both
 * entry points look for member slots first and then for the personal slot; they differ in whether
 * the master key is derived from a password or handed in. The result is gathered in an OpenedVault
 * that reaches the caller only when all steps worked; otherwise an exception leaves.
 */
#include "app/core/vault/VaultOpener.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/vault/VaultLog.h"
#include "app/core/vault/VaultServiceSupport.h"

#include <QStringList>

namespace lockmere {

using vault_support::boolText;
using vault_support::hasMembers;

namespace {

SecureBytes unwrapMemberKey(const VaultMember& member, const SecureBytes& masterKey) {
    return unwrapKey(member.wrappedVaultKey, member.wrappingIv, member.wrappingTag, masterKey);
}

// The payload ciphertext decoded from its base64 text, done while the key is being derived on
// its worker; nothing when the text is not valid base64 (the decryption then reports it, after
// the key slot has had its say about the password).
std::optional<QByteArray> decodedPayload(const VaultFile& file) {
    try {
        return decodeBase64Strict(file.data, "ciphertext");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Decrypts and parses the payload; `result` receives data and text.
void decryptPayload(const VaultFile& file, const SecureBytes& payloadKey, OpenedVault& result,
                    const std::optional<QByteArray>& decoded = std::nullopt) {
    // Parsed straight from the decrypted bytes; only the legacy conversion needs the text.
    const SecureBytes plain = decoded
                                  ? decryptUtf8Decoded(*decoded, file.encryption.iv, file.encryption.tag, payloadKey)
                                  : decryptUtf8(file.data, file.encryption.iv, file.encryption.tag, payloadKey);
    // A view into `plain` without a copy, so it must not be used beyond this function.
    const std::string_view utf8(plain.chars(), plain.size());
    result.data = VaultData::decode(utf8);
    // Legacy is told by the absence of slots, not by the version number. For other files the text
    // stays empty, which spares a second copy of the whole plaintext.
    if (!file.hasWrappedKey() && !file.isSharedForm())
        result.payloadJson = json::toQString(utf8);
}

// The member id to open when the caller named none: the only member's.
std::optional<QString> presetMemberId(const VaultFile& file, const std::optional<QString>& memberUserId) {
    // A named id wins even when the file does not have it: asking for b in a file whose only
    // member is a yields b, and the lookup then fails as denied instead of opening a's slot. Both
    // callers check `hasMembers` first, which the dereference of `members` below needs.
    if (memberUserId)
        return memberUserId;
    if (file.members->size() == 1)
        return file.members->items().first().first;
    return std::nullopt;
}

}  // namespace

// File and password are taken by value because the coroutine suspends during derivation; its own
// copies stay valid even if the caller's are gone by then.
QCoro::Task<OpenedVault> openFileWithPassword(KeyDeriver derive, VaultFile file, QString password,
                                              std::optional<QString> memberUserId, OpenVariant variant) {
    const bool foreground = variant == OpenVariant::foreground;
    OpenedVault result;

    if (hasMembers(file)) {
        const VaultMembers& members = *file.members;
        const std::optional<QString> chosen = presetMemberId(file, memberUserId);
        if (!chosen) {
            int index = 0;
            for (const auto& [userId, member] : members) {
                qCDebug(lcVaultService).noquote() << QStringLiteral("openVault: Trying member [%1]...").arg(index);
                try {
                    // Each slot has its own KDF parameters, so each try costs a full derivation:
                    // with five members and a match on the third, three derivations run and the
                    // log shows index 2.
                    SecureBytes candidate = co_await derive(password, member.kdf);
                    // The inner try exists for the wipe: `candidate` is out of scope by the time
                    // the outer handler runs.
                    try {
                        result.vaultKey = unwrapMemberKey(member, candidate);
                    } catch (...) {
                        candidate.zeroFill();
                        throw;
                    }
                    // Moved only after the unwrap has worked, so the result never holds a key that
                    // opened nothing.
                    result.masterKey = std::move(candidate);
                    result.kdf = member.kdf;
                    result.discoveredMemberId = userId;
                    qCDebug(lcVaultService).noquote() << QStringLiteral("openVault: Member [%1] matched.").arg(index);
                    break;
                } catch (const std::exception&) {
                    // An exception from the derivation or from the unwrapping counts as no match,
                    // and the next slot gets its turn.
                    qCDebug(lcVaultService).noquote() << QStringLiteral("openVault: Member [%1] failed.").arg(index);
                }
                ++index;
            }
            // A successful unwrap is all that sets `vaultKey` in the loop, so its absence means
            // that no slot matched.
            if (!result.vaultKey) {
                throw VaultServiceException(
                    foreground ? QStringLiteral("Kein Zugriff: Passwort passt zu keinem Mitglied dieses Tresors.")
                               : QStringLiteral("Kein Member passt zum Passwort (%1 Members)").arg(members.size()),
                    ErrorKind::wrongPassword);
            }
        } else {
            const VaultMember* member = members.find(*chosen);
            if (!member) {
                throw VaultServiceException(
                    foreground ? QStringLiteral("Kein Zugriff: Du bist kein Mitglied mehr dieses Tresors. Der Besitzer "
                                                "hat dich moeglicherweise entfernt.")
                               : QStringLiteral("Member %1 nicht in Vault gefunden (%2)")
                                     .arg(*chosen, members.userIds().join(QStringLiteral(", "))),
                    ErrorKind::denied);
            }
            // The slot's values are copied before the derivation suspends; nothing after it reads
            // through `member`.
            const KdfParams memberKdf = member->kdf;
            const QString wrapped = member->wrappedVaultKey;
            const QString iv = member->wrappingIv;
            const QString tag = member->wrappingTag;
            try {
                SecureBytes candidate = co_await derive(password, memberKdf);
                try {
                    result.vaultKey = unwrapKey(wrapped, iv, tag, candidate);
                } catch (...) {
                    candidate.zeroFill();
                    throw;
                }
                result.masterKey = std::move(candidate);
                result.kdf = memberKdf;
            } catch (const std::exception&) {
                // The background unlock passes the original exception on, while the user at the
                // unlock screen gets one text for a failed derivation and a failed unwrap alike.
                if (!foreground)
                    throw;
                throw VaultServiceException(
                    QStringLiteral("Kein Zugriff: Der fuer dich gespeicherte Schluessel passt nicht zum aktuellen "
                                   "Passwort. Nach einer "
                                   "Passwort-Aenderung muss der Tresor neu verschluesselt werden."),
                    ErrorKind::wrongPassword);
            }
        }
        // Stands outside the handlers above, so a payload that fails after its slot has opened is
        // not reported as a wrong password.
        decryptPayload(file, *result.vaultKey, result);
        co_return result;
    }

    // From here on the file has no member slots, so its own `kdf` is the only source for deriving
    // a key.
    if (!file.kdf) {
        throw VaultServiceException(foreground
                                        ? QStringLiteral("Tresor-Datei beschädigt: Weder KDF noch Members vorhanden.")
                                        : QStringLiteral("Weder members noch kdf vorhanden (v%1, shared=%2)")
                                              .arg(file.version)
                                              .arg(boolText(file.shared)),
                                    ErrorKind::corrupt);
    }
    result.kdf = file.kdf;
    // Started first: the derivation runs on its worker while this thread decodes the payload.
    QCoro::Task<SecureBytes> deriving = derive(password, *file.kdf);
    const std::optional<QByteArray> decoded = decodedPayload(file);
    result.masterKey = co_await deriving;
    // With a slot, a wrong password already fails at the unwrap, before the payload is decrypted.
    // A legacy file has no such step: there the payload decryption itself is the password check.
    if (file.hasWrappedKey()) {
        result.vaultKey = unwrapKey(*file.wrappedVaultKey, *file.wrappingIv, *file.wrappingTag, result.masterKey);
        decryptPayload(file, *result.vaultKey, result, decoded);
    } else {
        decryptPayload(file, result.masterKey, result, decoded);
    }
    co_return result;
}

OpenedVault openFileWithKey(const VaultFile& file, const SecureBytes& key, const std::optional<QString>& memberUserId) {
    OpenedVault result;
    // The result gets its own buffer, so the caller can wipe `key` independently of it.
    result.masterKey = key.clone();

    if (hasMembers(file)) {
        const VaultMembers& members = *file.members;
        const std::optional<QString> chosen = presetMemberId(file, memberUserId);
        if (!chosen) {
            int index = 0;
            for (const auto& [userId, member] : members) {
                qCDebug(lcVaultService).noquote() << QStringLiteral("openVault: Trying member [%1]...").arg(index);
                try {
                    // One key is tried against all slots, without any derivation. A failed unwrap
                    // throws before the assignment, so `vaultKey` stays unset for the check after
                    // the loop.
                    result.vaultKey = unwrapMemberKey(member, result.masterKey);
                    result.kdf = member.kdf;
                    result.discoveredMemberId = userId;
                    qCDebug(lcVaultService).noquote() << QStringLiteral("openVault: Member [%1] matched.").arg(index);
                    break;
                } catch (const std::exception&) {
                    qCDebug(lcVaultService).noquote() << QStringLiteral("openVault: Member [%1] failed.").arg(index);
                }
                ++index;
            }
            if (!result.vaultKey)
                throw VaultServiceException(QStringLiteral("Gespeicherter Schlüssel ist ungültig."),
                                            ErrorKind::wrongPassword);
        } else {
            const VaultMember* member = members.find(*chosen);
            if (!member)
                throw VaultServiceException(QStringLiteral("Kein Zugriff: Du bist kein Mitglied dieses Tresors."),
                                            ErrorKind::denied);
            // A failure here reaches the caller as `unwrapKey` threw it; only the search over all
            // slots replaces it with its own message.
            result.vaultKey = unwrapMemberKey(*member, result.masterKey);
            result.kdf = member->kdf;
        }
        // There is no derivation to overlap with, so the payload is decoded as part of the
        // decryption instead of beforehand.
        decryptPayload(file, *result.vaultKey, result);
        return result;
    }

    // May be absent: the key is already at hand, so a missing `kdf` does not stop the opening as
    // it does with a password, and the caller receives none.
    result.kdf = file.kdf;
    if (file.hasWrappedKey()) {
        result.vaultKey = unwrapKey(*file.wrappedVaultKey, *file.wrappingIv, *file.wrappingTag, result.masterKey);
        decryptPayload(file, *result.vaultKey, result);
    } else {
        // For a legacy file the stored master key is the payload key itself, and `vaultKey` stays
        // unset.
        decryptPayload(file, result.masterKey, result);
    }
    return result;
}

}  // namespace lockmere
