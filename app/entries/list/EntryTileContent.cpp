/*
 * Works out what a list row shows from its entry, the vault label and the reuse flag, choosing
 * fallbacks for missing fields.
 */
#include "app/entries/list/EntryTileContent.h"

#include "app/core/model/EntryDomain.h"
#include "app/entries/widgets/CategoryIcon.h"

namespace lockmere {

EntryTileContent entryTileContent(const VaultEntry& entry, const std::optional<QString>& vaultLabel, bool reused) {
    EntryTileContent content;
    content.title = entry.title;
    content.icon = categoryIcon(entry.category.value_or(QStringLiteral("Sonstiges")));
    content.favorite = entry.favorite;
    content.hasOtp = entry.otp.has_value();
    content.reused = reused;
    // Only a missing value falls through to the next: a username that is set but empty still wins
    // over the e-mail.
    if (vaultLabel)
        content.subtitle = vaultLabel;
    else if (entry.username)
        content.subtitle = entry.username;
    else if (entry.email)
        content.subtitle = entry.email;
    else
        content.subtitle = entryDomain(entry);
    if (content.subtitle && entry.category)
        content.categoryBadge = entry.category;
    content.tagChips = entry.tags.mid(0, kShownTagChips);
    // Five tags give three chips and "+2"; three or fewer give no extra chip.
    if (entry.tags.size() > kShownTagChips)
        content.moreTagsChip = QStringLiteral("+%1").arg(entry.tags.size() - kShownTagChips);
    return content;
}

}  // namespace lockmere
