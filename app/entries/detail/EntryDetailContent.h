#pragma once

#include "app/core/model/CustomField.h"
#include "app/core/model/VaultEntry.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace lockmere {

// The body sections of the entry detail screen, top to bottom.
enum class DetailSection { header, tags, username, email, password, website, otp, notes, customFields, footer };

// The sections an entry shows, in order. A stored password shows even when it is empty (the
// row says "Kein Passwort"); empty notes show nothing.
QList<DetailSection> detailSections(const VaultEntry& entry);

// dd.MM.yyyy HH:mm in local time; the year unpadded.
QString formatEntryTimestamp(qint64 msSinceEpoch);

// A hidden value as shown: one "•" per character, at most `maxBullets`.
QString maskedText(const QString& value, int maxBullets);
inline constexpr int kHiddenFieldMaxBullets = 20;

// Whether the detail row of a field offers an open button: link types that are not hidden.
bool customFieldHasOpenButton(const CustomField& field);

// The link a custom field opens, or none (not a link type, or no valid URI). A url value is
// opened as it is only with an http or https scheme, anything else gets "https://" in front;
// mail and phone values are percent-encoded so their text cannot add link parts of its own.
std::optional<QUrl> customFieldLink(const CustomField& field);

// The typed confirmation of a deletion: both texts trimmed and lower-cased must be equal.
bool titleConfirmationMatches(const QString& typed, const QString& title);

}  // namespace lockmere
