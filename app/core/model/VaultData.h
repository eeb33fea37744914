#pragma once

#include "app/core/model/Json.h"
#include "app/core/model/VaultEntry.h"
#include "app/core/model/VaultSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// The decrypted payload of one vault.
struct VaultData {
    QList<VaultEntry> entries;
    QStringList categories = defaultCategories();
    VaultSettings settings;

    static QStringList defaultCategories();

    struct CreateArgs {
        std::optional<QList<VaultEntry>> entries;
        std::optional<QStringList> categories;
        std::optional<VaultSettings> settings;
    };
    // Values not given take the defaults (no entries, the seven default categories, default settings).
    static VaultData create(CreateArgs args = {});

    Json toJson() const;
    // Missing `categories` reads as an empty list, not as the defaults.
    static VaultData fromJson(const Json& json);

    // Compact JSON text of toJson(): the text that is encrypted and checksummed.
    QString encode() const;
    // JSON text to VaultData; JsonSyntaxError for text that is not JSON, JsonShapeError for
    // JSON that is not an object or does not fit.
    static VaultData decode(const QString& text);
    static VaultData decode(std::string_view utf8);

    // Every tag of every entry once, sorted by character code (capitals before small letters).
    QStringList allTags() const;
};

}  // namespace lockmere
