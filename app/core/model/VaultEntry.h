#pragma once

#include "app/core/model/CustomField.h"
#include "app/core/model/Json.h"
#include "app/core/model/Patch.h"
#include "app/core/model/TotpConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace lockmere {

// One login item of a vault.
//
// Equality is deliberately shallow: two entries are equal when `id`, `modifiedAt` and
// `favorite` agree. The vault list relies on it to notice changes cheaply; compare `toJson()`
// when the whole content matters.
struct VaultEntry {
    QString id;
    QString title;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> email;
    std::optional<QString> website;  // URL as typed
    std::optional<TotpConfig> otp;
    std::optional<QString> notes;
    std::optional<QString> iconUrl;
    std::optional<QString> iconBase64;
    QList<CustomField> customFields;
    std::optional<QString> category;
    QStringList tags;
    bool favorite = false;
    qint64 createdAt = 0;   // ms since the epoch
    qint64 modifiedAt = 0;  // ms since the epoch
    std::optional<qint64> passwordChangedAt;

    // Arguments of `create`, in field order; use designated initializers:
    //   VaultEntry::create({.title = "Bank", .password = pw})
    struct CreateArgs {
        std::optional<QString> id;  // a fresh UUID v4 when not given
        QString title;
        std::optional<QString> username;
        std::optional<QString> password;
        std::optional<QString> email;
        std::optional<QString> website;
        std::optional<TotpConfig> otp;
        std::optional<QString> notes;
        std::optional<QString> iconUrl;
        std::optional<QString> iconBase64;
        QList<CustomField> customFields;
        std::optional<QString> category;
        QStringList tags;
        bool favorite = false;
        std::optional<qint64> createdAt;   // now when not given
        std::optional<qint64> modifiedAt;  // now when not given
        std::optional<qint64> passwordChangedAt;
    };
    static VaultEntry create(CreateArgs args);

    // Changes for `copyWith`, in field order. Fields left out keep their value. `title`,
    // `customFields` and `tags` cannot be cleared; the Patch fields can (`.notes = std::nullopt`).
    //   entry.copyWith(entry.favorite, {.password = newPw, .passwordChangedAt = Clock::nowMs()})
    struct Changes {
        std::optional<QString> title;
        Patch<QString> username;
        Patch<QString> password;
        Patch<QString> email;
        Patch<QString> website;
        Patch<TotpConfig> otp;
        Patch<QString> notes;
        Patch<QString> iconUrl;
        std::optional<QList<CustomField>> customFields;
        Patch<QString> category;
        std::optional<QStringList> tags;
        Patch<qint64> passwordChangedAt;
    };
    // A new entry with `favorite` as given, `modifiedAt` set to now and the named changes;
    // `id`, `createdAt` and `iconBase64` always stay.
    VaultEntry copyWith(bool favorite, const Changes& changes = {}) const;

    Json toJson() const;
    static VaultEntry fromJson(const Json& json);

    bool operator==(const VaultEntry& other) const {
        return id == other.id && modifiedAt == other.modifiedAt && favorite == other.favorite;
    }
};

// Lists of 100,000 entries move them when they grow or take others in: a move that may throw
// would make the list copy them instead.
static_assert(std::is_nothrow_move_constructible_v<VaultEntry>);

}  // namespace lockmere

// An entry holds only toolkit texts and lists, numbers and flags, none of which points into
// itself: a list may move its entries as bytes (and grow in place) instead of one by one.
Q_DECLARE_TYPEINFO(lockmere::VaultEntry, Q_RELOCATABLE_TYPE);
