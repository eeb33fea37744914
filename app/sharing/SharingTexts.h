#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace lockmere {

// "owner" -> "Besitzer", "editor" -> "Bearbeiter", "viewer" -> "Betrachter"; none ->
// "Unbekannt"; any other text unchanged.
QString roleLabel(const std::optional<QString>& role);

// Day, month and year of an ISO-8601 date-time as written ("5.3.2027", no leading zeros, no
// conversion to local time); none -> ""; any other text unchanged.
QString formatInvitationExpiry(const std::optional<QString>& expiresAt);

// A text member of a backend record; none when absent or not a text.
std::optional<QString> jsonText(const nlohmann::ordered_json& object, const char* key);

}  // namespace lockmere
