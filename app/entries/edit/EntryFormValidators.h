#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// The entry form's input checks, run when "Speichern" is pressed. Each answers the message to
// show under its input, or nothing when the input is acceptable.

std::optional<QString> validateEntryTitle(const QString& title);
std::optional<QString> validateEmail(const QString& email);
// The scheme test is case-sensitive: "HTTPS://..." fails.
std::optional<QString> validateWebsite(const QString& website);
// Checked only while the TOTP section is open; lower-case letters and spaces between groups
// are accepted (they are normalised on saving), trailing "=" padding too.
std::optional<QString> validateTotpSecret(const QString& secret, bool sectionOpen);

// The secret as it is stored: every space removed, upper-cased.
QString normalizeTotpSecret(const QString& secret);

}  // namespace lockmere
