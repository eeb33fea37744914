/*
 * Derives the host from the website text of an entry without changing the entry.
 */
#include "app/core/model/EntryDomain.h"

#include <QUrl>

namespace lockmere {

std::optional<QString> entryDomain(const VaultEntry& entry) {
    if (!entry.website || entry.website->isEmpty())
        return std::nullopt;
    const QString& website = *entry.website;
    const QString address = website.startsWith(QLatin1String("http")) ? website : QStringLiteral("https://") + website;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return website;
    return url.host();
}

}  // namespace lockmere
