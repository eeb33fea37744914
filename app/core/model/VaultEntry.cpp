/*
 * Makes, edits and serializes login entries. New entries come from arguments or from stored JSON,
 * and both ways fill in a missing id and missing times, so code further on can rely on having
 * them. Edits never touch the entry they start from: they copy it, stamp the copy and apply the
 * named changes. Written JSON leaves out an absent otp and empty lists.
 */
#include "app/core/model/VaultEntry.h"

#include "app/core/model/Uuid.h"
#include "app/core/time/Clock.h"

namespace lockmere {

VaultEntry VaultEntry::create(CreateArgs a) {
    // Read once, so an entry created without times gets exactly equal createdAt and modifiedAt.
    const qint64 now = Clock::nowMs();
    VaultEntry e;
    e.id = a.id ? std::move(*a.id) : newUuidV4();
    e.title = std::move(a.title);
    e.username = std::move(a.username);
    e.password = std::move(a.password);
    e.email = std::move(a.email);
    e.website = std::move(a.website);
    e.otp = std::move(a.otp);
    e.notes = std::move(a.notes);
    e.iconUrl = std::move(a.iconUrl);
    e.iconBase64 = std::move(a.iconBase64);
    e.customFields = std::move(a.customFields);
    e.category = std::move(a.category);
    e.tags = std::move(a.tags);
    e.favorite = a.favorite;
    e.createdAt = a.createdAt.value_or(now);
    e.modifiedAt = a.modifiedAt.value_or(now);
    // Has no default: even when a password is given, the time stays unset unless the caller passes
    // one.
    e.passwordChangedAt = a.passwordChangedAt;
    return e;
}

VaultEntry VaultEntry::copyWith(bool newFavorite, const Changes& c) const {
    VaultEntry e = *this;  // keeps id, createdAt and iconBase64
    // Stamped even when no change is named, so toggling only the favorite also counts as an edit
    // for the shallow equality and for a merge, which compares modifiedAt with its base.
    e.modifiedAt = Clock::nowMs();
    e.favorite = newFavorite;
    if (c.title)
        e.title = *c.title;
    // A Patch tells three cases apart: left out keeps the current value, nullopt clears it, a
    // value replaces it. A plain optional could not tell the first two apart.
    e.username = c.username.applyTo(username);
    e.password = c.password.applyTo(password);
    e.email = c.email.applyTo(email);
    e.website = c.website.applyTo(website);
    e.otp = c.otp.applyTo(otp);
    e.notes = c.notes.applyTo(notes);
    e.iconUrl = c.iconUrl.applyTo(iconUrl);
    if (c.customFields)
        e.customFields = *c.customFields;
    e.category = c.category.applyTo(category);
    if (c.tags)
        e.tags = *c.tags;
    // Not derived from the password change above: a caller that sets a new password must pass this
    // time too, or the old one stays.
    e.passwordChangedAt = c.passwordChangedAt.applyTo(passwordChangedAt);
    return e;
}

Json VaultEntry::toJson() const {
    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["title"] = json::toStd(title);
    json::putIfPresent(j, "username", username);
    json::putIfPresent(j, "password", password);
    json::putIfPresent(j, "email", email);
    json::putIfPresent(j, "website", website);
    if (otp)
        j["otp"] = otp->toJson();
    json::putIfPresent(j, "notes", notes);
    json::putIfPresent(j, "iconUrl", iconUrl);
    json::putIfPresent(j, "iconBase64", iconBase64);
    if (!customFields.isEmpty()) {
        Json list = Json::array();
        for (const auto& f : customFields)
            list.push_back(f.toJson());
        j["customFields"] = std::move(list);
    }
    json::putIfPresent(j, "category", category);
    if (!tags.isEmpty()) {
        Json list = Json::array();
        for (const auto& t : tags)
            list.push_back(json::toStd(t));
        j["tags"] = std::move(list);
    }
    j["favorite"] = favorite;
    j["createdAt"] = createdAt;
    j["modifiedAt"] = modifiedAt;
    json::putIfPresent(j, "passwordChangedAt", passwordChangedAt);
    return j;
}

VaultEntry VaultEntry::fromJson(const Json& j) {
    VaultEntry e;
    const auto id = json::optString(j, "id");
    // The generated id is random, so reading the same id-less text twice gives two different ids
    // until the entry is written back.
    e.id = id ? *id : newUuidV4();
    e.title = json::optString(j, "title").value_or(QStringLiteral("Unbenannt"));
    e.username = json::optString(j, "username");
    e.password = json::optString(j, "password");
    e.email = json::optString(j, "email");
    e.website = json::optString(j, "website");
    if (const Json* otp = json::optObject(j, "otp"))
        e.otp = TotpConfig::fromJson(*otp);
    e.notes = json::optString(j, "notes");
    e.iconUrl = json::optString(j, "iconUrl");
    e.iconBase64 = json::optString(j, "iconBase64");
    if (const Json* list = json::optArray(j, "customFields")) {
        e.customFields.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& f : *list)
            e.customFields.append(CustomField::fromJson(json::asObject(f, "customFields")));
    }
    e.category = json::optString(j, "category");
    e.tags = json::optStringList(j, "tags");
    e.favorite = json::optBool(j, "favorite").value_or(false);
    const auto createdAt = json::optInt(j, "createdAt");
    const auto modifiedAt = json::optInt(j, "modifiedAt");
    // The clock is needed only when a time is missing, and one reading serves both. With createdAt
    // 1000 stored and no modifiedAt, the entry keeps 1000 and counts as modified now.
    if (!createdAt || !modifiedAt) {
        const qint64 now = Clock::nowMs();
        e.createdAt = createdAt.value_or(now);
        e.modifiedAt = modifiedAt.value_or(now);
    } else {
        e.createdAt = *createdAt;
        e.modifiedAt = *modifiedAt;
    }
    // Older writers stored other types here; anything but an integer means "unknown".
    e.passwordChangedAt = json::intOrNone(j, "passwordChangedAt");
    return e;
}

}  // namespace lockmere
