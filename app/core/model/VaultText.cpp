#include "app/core/model/VaultText.h"

#include "app/core/model/EnumNames.h"

namespace lockmere {

namespace {

// Custom-field values and generated passwords are secrets: written straight into the wiping
// buffer like the entries, never through a JSON tree and its unwiped UTF-8 copies.
void writeCustomField(JsonWriter& out, const CustomField& field) {
    // Same members in the same order as CustomField::toJson().
    out.beginObject();
    out.member("label", field.label);
    out.member("value", field.value);
    out.key("hidden");
    out.value(field.hidden);
    out.member("type", enumName(field.type));
    out.endObject();
}

void writeSettings(JsonWriter& out, const VaultSettings& settings) {
    // Same members in the same order as VaultSettings::toJson().
    out.beginObject();
    out.key("clipboardClearSeconds");
    out.value(settings.clipboardClearSeconds);
    out.key("autoLockMinutes");
    out.value(settings.autoLockMinutes);
    out.key("defaultGenerator");
    out.value(settings.defaultGenerator.toJson());
    if (!settings.generatorHistory.isEmpty()) {
        out.key("generatorHistory");
        out.beginArray();
        for (const GeneratorHistoryItem& item : settings.generatorHistory) {
            out.beginObject();
            out.member("password", item.password);
            out.key("generatedAt");
            out.value(item.generatedAt);
            out.key("length");
            out.value(item.length);
            out.member("charset", item.charset);
            out.endObject();
        }
        out.endArray();
    }
    out.endObject();
}

}  // namespace

void writeEntryJson(JsonWriter& out, const VaultEntry& entry) {
    // Same members in the same order as toJson(); a test compares the two texts.
    out.beginObject();
    out.member("id", entry.id);
    out.member("title", entry.title);
    out.memberIfPresent("username", entry.username);
    out.memberIfPresent("password", entry.password);
    out.memberIfPresent("email", entry.email);
    out.memberIfPresent("website", entry.website);
    if (entry.otp) {
        out.key("otp");
        out.beginObject();
        out.member("secret", entry.otp->secret);
        out.member("algorithm", entry.otp->algorithm);
        out.key("digits");
        out.value(entry.otp->digits);
        out.key("period");
        out.value(entry.otp->period);
        out.endObject();
    }
    out.memberIfPresent("notes", entry.notes);
    out.memberIfPresent("iconUrl", entry.iconUrl);
    out.memberIfPresent("iconBase64", entry.iconBase64);
    if (!entry.customFields.isEmpty()) {
        out.key("customFields");
        out.beginArray();
        for (const auto& f : entry.customFields)
            writeCustomField(out, f);
        out.endArray();
    }
    out.memberIfPresent("category", entry.category);
    if (!entry.tags.isEmpty()) {
        out.key("tags");
        out.beginArray();
        for (const auto& t : entry.tags)
            out.value(t);
        out.endArray();
    }
    out.key("favorite");
    out.value(entry.favorite);
    out.key("createdAt");
    out.value(entry.createdAt);
    out.key("modifiedAt");
    out.value(entry.modifiedAt);
    out.memberIfPresent("passwordChangedAt", entry.passwordChangedAt);
    out.endObject();
}

SecureBytes encodePayloadUtf8(const VaultData& data) {
    // Building the whole tree first costs a deep copy of the entry list whenever the top-level
    // object grows; writing member by member does not. The text is the same as toJson()'s.
    JsonWriter out(static_cast<std::size_t>(data.entries.size()) * 512 + 4096);
    out.beginObject();
    out.key("entries");
    out.beginArray();
    for (const auto& e : data.entries)
        writeEntryJson(out, e);
    out.endArray();
    out.key("categories");
    out.beginArray();
    for (const auto& c : data.categories)
        out.value(c);
    out.endArray();
    out.key("settings");
    writeSettings(out, data.settings);
    out.endObject();
    return out.takeSecure();
}

QByteArray vaultFileUtf8(const VaultFile& file) {
    // Same members in the same order as toJson(); a test compares the two texts.
    JsonWriter out(static_cast<std::size_t>(file.data.size()) + 4096);
    out.beginObject();
    out.key("version");
    out.value(file.version);
    out.key("encryption");
    out.value(file.encryption.toJson());
    out.key("data");
    out.value(std::string_view(file.data.constData(), static_cast<std::size_t>(file.data.size())));
    out.key("sync");
    out.value(file.sync.toJson());
    if (!file.isSharedForm()) {
        if (file.kdf) {
            out.key("kdf");
            out.value(file.kdf->toJson());
        }
        if (file.hasWrappedKey()) {
            out.member("wrappedVaultKey", *file.wrappedVaultKey);
            out.member("wrappingIv", *file.wrappingIv);
            out.member("wrappingTag", *file.wrappingTag);
        }
    } else {
        out.key("shared");
        out.value(true);
        if (file.members) {
            out.key("members");
            out.value(file.members->toJson());
        }
    }
    if (file.hasRecoverySlot()) {
        out.key("recoveryEnabled");
        out.value(true);
        out.member("recoveryWrappedVaultKey", *file.recoveryWrappedVaultKey);
        out.member("recoveryIv", *file.recoveryIv);
        out.member("recoveryTag", *file.recoveryTag);
        out.key("recoveryKdf");
        out.value(file.recoveryKdf->toJson());
    }
    out.endObject();
    return out.takePublic();
}

}  // namespace lockmere
