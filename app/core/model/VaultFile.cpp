/*
 * Converts the encrypted envelope of a vault to and from JSON; keys and payload pass through as
 * text and nothing is decrypted. Reading from UTF-8 first tries a direct pass that keeps the large
 * payload out of the JSON tree, then falls back to the full tree. Both routes end in fromJson, so
 * the rules for missing and odd members are the same. Writing chooses the personal or the shared
 * form and drops members that belong to the other one.
 */
#include "app/core/model/VaultFile.h"

#include "app/core/model/JsonCursor.h"
#include "app/core/model/VaultText.h"

#include <optional>
#include <string>

namespace lockmere {

// The three parts come from one encryption and belong together: replacing only some of them would
// leave a key that cannot be unwrapped.
void VaultFile::setWrappedKey(const EncryptedBlob& blob) {
    wrappedVaultKey = blob.ciphertext;
    wrappingIv = blob.iv;
    wrappingTag = blob.tag;
}

void VaultFile::setRecoveryKey(const EncryptedBlob& blob, const KdfParams& params) {
    recoveryWrappedVaultKey = blob.ciphertext;
    recoveryIv = blob.iv;
    recoveryTag = blob.tag;
    recoveryKdf = params;
    // Without the flag hasRecoverySlot() stays false and toJson() would leave the new slot out.
    recoveryEnabled = true;
}

Json VaultFile::toJson() const {
    Json j = Json::object();
    j["version"] = version;
    j["encryption"] = encryption.toJson();
    j["data"] = std::string(data.constData(), static_cast<std::size_t>(data.size()));
    j["sync"] = sync.toJson();
    // The form follows isSharedForm(), not `shared` alone: version 1 with `shared` true is written
    // as personal, without its members. In the shared form a `kdf` or personal key slot still held
    // in memory is not written.
    if (!isSharedForm()) {
        if (kdf)
            j["kdf"] = kdf->toJson();
        if (hasWrappedKey()) {
            j["wrappedVaultKey"] = json::toStd(*wrappedVaultKey);
            j["wrappingIv"] = json::toStd(*wrappingIv);
            j["wrappingTag"] = json::toStd(*wrappingTag);
        }
    } else {
        j["shared"] = true;
        if (members)
            j["members"] = members->toJson();
    }
    // Stands outside the branches above because both forms may carry it.
    if (hasRecoverySlot()) {
        j["recoveryEnabled"] = true;
        j["recoveryWrappedVaultKey"] = json::toStd(*recoveryWrappedVaultKey);
        j["recoveryIv"] = json::toStd(*recoveryIv);
        j["recoveryTag"] = json::toStd(*recoveryTag);
        j["recoveryKdf"] = recoveryKdf->toJson();
    }
    return j;
}

QString VaultFile::serialize() const { return QString::fromUtf8(vaultFileUtf8(*this)); }

VaultFile VaultFile::fromJson(const Json& j) {
    VaultFile f;
    f.version = json::optInt(j, "version").value_or(1);
    // Only a literal true counts; old writers left other values here.
    const Json* shared = json::find(j, "shared");
    f.shared = shared && shared->is_boolean() && shared->get<bool>();
    // The same condition as isSharedForm(), so members in a version 1 file are ignored.
    if (f.version >= 2 && f.shared) {
        if (const Json* members = json::find(j, "members"))
            f.members = VaultMembers::fromJson(*members);
    }
    if (const Json* kdf = json::optObject(j, "kdf"))
        f.kdf = KdfParams::fromJson(*kdf);
    // The encryption block and the payload are required; the other members may be missing.
    f.encryption = EncryptionInfo::fromJson(json::requireObject(j, "encryption"));
    f.data = json::requireString(j, "data").toUtf8();
    if (const Json* sync = json::optObject(j, "sync"))
        f.sync = SyncMeta::fromJson(*sync);
    f.wrappedVaultKey = json::optString(j, "wrappedVaultKey");
    f.wrappingIv = json::optString(j, "wrappingIv");
    f.wrappingTag = json::optString(j, "wrappingTag");
    f.recoveryWrappedVaultKey = json::optString(j, "recoveryWrappedVaultKey");
    f.recoveryIv = json::optString(j, "recoveryIv");
    f.recoveryTag = json::optString(j, "recoveryTag");
    if (const Json* kdf = json::optObject(j, "recoveryKdf"))
        f.recoveryKdf = KdfParams::fromJson(*kdf);
    const Json* recovery = json::find(j, "recoveryEnabled");
    // When this is false the recovery members are still held in memory, but the next toJson()
    // omits them.
    f.recoveryEnabled = recovery && recovery->is_boolean() && recovery->get<bool>();
    return f;
}

VaultFile VaultFile::parse(const QString& text) { return fromJson(json::parseObject(text)); }

namespace envelope_reading {

// The envelope's members as a tree, except the payload's base64 text (megabytes), which is read
// straight from the file's text into its bytes instead of into the tree first. Nothing
// whenever the text is not well-formed JSON or repeats a key: the tree path answers those.
std::optional<VaultFile> readDirectly(std::string_view utf8) {
    try {
        JsonCursor in(utf8);
        if (in.peek() != '{')
            return std::nullopt;
        Json members = Json::object();
        std::optional<QByteArray> data;
        in.beginObject();
        std::string_view key;
        while (in.nextKey(key)) {
            // An owned copy, because the key is still needed after the cursor has moved on to the
            // value.
            const std::string name(key);
            if (members.contains(name))
                return std::nullopt;
            // Any other type takes the ordinary route below, so requireString in fromJson judges
            // it.
            if (name == "data" && in.peek() == '"') {
                const std::string_view text = in.readStringUtf8();
                data = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
                // The tree still needs a string under this name: fromJson requires one, and a
                // second `data` key must be noticed as a repeat. The real bytes replace it after
                // fromJson.
                members[name] = "";
                continue;
            }
            const std::string_view text = in.valueText();
            members[name] = json::parse(text);
        }
        in.finish();
        VaultFile file = VaultFile::fromJson(members);
        if (data)
            file.data = std::move(*data);
        return file;
    } catch (const JsonCursor::GiveUp&) {
    } catch (const JsonSyntaxError&) {
    } catch (const JsonShapeError&) {
    }
    // The failure is swallowed on purpose: parse() then reads the text again through the tree, and
    // the caller gets that route's result or error.
    return std::nullopt;
}

}  // namespace envelope_reading

VaultFile VaultFile::parse(std::string_view utf8) {
    if (std::optional<VaultFile> direct = envelope_reading::readDirectly(utf8))
        return std::move(*direct);
    return fromJson(json::parseObject(utf8));
}

}  // namespace lockmere
