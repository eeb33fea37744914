#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// "owner" -> "Besitzer", "editor" -> "Bearbeiter", "viewer" -> "Betrachter"; none ->
// "Unbekannt"; any other text unchanged.
QString roleLabel(const std::optional<QString>& role);

// Day, month and year of an ISO-8601 date-time as written ("5.3.2027", no leading zeros, no
// conversion to local time); none -> ""; any other text unchanged.
QString formatInvitationExpiry(const std::optional<QString>& expiresAt);

// The name an accepted shared vault takes: the shared vault's own ("Geteilter Tresor" when it has
// none), told apart from a vault of the same name that the member already has (`taken`, compared
// without case) by its owner, "Standard (anna@example.org)", else by a number, "Standard (2)".
// Shortened to `maxLength` characters where needed.
QString acceptedVaultName(const std::optional<QString>& sharedName, const QString& ownerEmail, const QStringList& taken,
                          int maxLength);

// The message when the backend accepted the member but the shared vault's contents could not be
// stored yet: the vault is there and the next sync brings its contents.
QString acceptedWithoutContentsText(const QString& vaultName);

// A text member of a backend record; none when absent or not a text.
std::optional<QString> jsonText(const nlohmann::ordered_json& object, const char* key);

}  // namespace lockmere
