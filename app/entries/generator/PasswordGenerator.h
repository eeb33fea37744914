#pragma once

#include "app/core/crypto/SecureRandom.h"
#include "app/core/model/GeneratorConfig.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace lockmere {

// The generator's character classes, in the fixed order of the pool and of the required
// characters. The symbols hold no space, quotes, backslash, slash, tilde or grave accent.
inline constexpr QStringView kGeneratorUppercase = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr QStringView kGeneratorLowercase = u"abcdefghijklmnopqrstuvwxyz";
inline constexpr QStringView kGeneratorDigits = u"0123456789";
inline constexpr QStringView kGeneratorSymbols = u"!@#$%^&*()_+-=[]{}|;:,.<>?";

inline constexpr qint64 kGeneratorMinLength = 4;
inline constexpr qint64 kGeneratorMaxLength = 128;

// The class characters without those that occur in `excludeChars`, in their order. An absent
// or empty `excludeChars` leaves the class unchanged.
QString withoutExcludedChars(QStringView classChars, const std::optional<QString>& excludeChars);

// For each enabled class in class order, the characters left after the exclusion; each
// character at most once.
QStringList characterPool(const GeneratorConfig& config);

// A password of exactly `config.length` characters: one character of every enabled class that
// the exclusion leaves non-empty, the rest from the whole pool, then shuffled. Every draw is an
// unbiased uniform index from bytes of `source` (the shared secure source unless a test injects one).
// Throws PasswordGeneratorException, checked in this order: empty pool, length below 4, above 128.
QString generatePassword(const GeneratorConfig& config, RandomSource& source = secureRandom());

}  // namespace lockmere
