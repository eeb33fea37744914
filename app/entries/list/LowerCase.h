#pragma once

#include <QString>

namespace lockmere {

// Exactly QString::toLower(text) (full Unicode lower-casing), built without Qt's general case
// conversion where that is safe: text without surrogates and without U+0130 (the one character
// whose lower case is two characters) is lower-cased character by character.
QString lowerCased(const QString& text);

// Whether lowerCased(text) contains `lowerQuery`, without building the lower-cased copy where
// that is safe (same rule as above).
bool lowerCasedContains(const QString& text, const QString& lowerQuery);

}  // namespace lockmere
