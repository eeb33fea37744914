#pragma once

#include "app/core/model/VaultEntry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// What one row of the vault list shows, derived from the entry alone.
struct EntryTileContent {
    QString title;
    char16_t icon = 0;  // categoryIcon of the category, or of "Sonstiges"
    bool favorite = false;
    bool hasOtp = false;
    bool reused = false;
    // The vault label, else the username, else the e-mail, else the website's host.
    std::optional<QString> subtitle;
    // The category name, only beside a subtitle.
    std::optional<QString> categoryBadge;
    QStringList tagChips;                 // the first three tags
    std::optional<QString> moreTagsChip;  // "+<n>" for the tags beyond the third

    bool hasSubtitleArea() const { return subtitle.has_value() || !tagChips.isEmpty(); }
};

inline constexpr int kShownTagChips = 3;

EntryTileContent entryTileContent(const VaultEntry& entry, const std::optional<QString>& vaultLabel, bool reused);

}  // namespace lockmere
