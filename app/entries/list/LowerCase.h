#pragma once

#include <QString>

namespace lockmere {

// Whether the text's lower case is not simply that of each code unit: it holds surrogates or
// U+0130 (the one character whose lower case is two characters).
bool lowersAsAWhole(const QString& text);

// The lower case of one code unit, for texts that do not lower as a whole.
inline char16_t lowerUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return static_cast<char16_t>(QChar::toLower(static_cast<char32_t>(c)));
}

// Exactly QString::toLower(text) (full Unicode lower-casing), built without Qt's general case
// conversion where that is safe: text without surrogates and without U+0130 (the one character
// whose lower case is two characters) is lower-cased character by character.
QString lowerCased(const QString& text);

// Whether lowerCased(text) contains `lowerQuery`, without building the lower-cased copy where
// that is safe (same rule as above).
bool lowerCasedContains(const QString& text, const QString& lowerQuery);

}  // namespace lockmere
