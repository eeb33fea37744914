#include "app/entries/generator/PasswordGenerator.h"

#include "app/core/errors/Exceptions.h"

#include <array>
#include <utility>

namespace lockmere {

namespace {

// The class characters of each enabled class after the exclusion, in class order.
std::array<QString, 4> enabledClasses(const GeneratorConfig& config) {
    const std::array<std::pair<bool, QStringView>, 4> classes = {{
        {config.uppercase, kGeneratorUppercase},
        {config.lowercase, kGeneratorLowercase},
        {config.digits, kGeneratorDigits},
        {config.symbols, kGeneratorSymbols},
    }};
    std::array<QString, 4> out;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].first)
            out[i] = withoutExcludedChars(classes[i].second, config.excludeChars);
    }
    return out;
}

QChar pick(QStringView chars, RandomSource& random) {
    return chars[random.uniform(static_cast<std::uint32_t>(chars.size()))];
}

}  // namespace

QString withoutExcludedChars(QStringView classChars, const std::optional<QString>& excludeChars) {
    if (!excludeChars || excludeChars->isEmpty())
        return classChars.toString();
    QString out;
    out.reserve(classChars.size());
    for (QChar c : classChars) {
        if (!excludeChars->contains(c))
            out.append(c);
    }
    return out;
}

QStringList characterPool(const GeneratorConfig& config) {
    QStringList pool;
    for (const QString& chars : enabledClasses(config)) {
        for (QChar c : chars)
            pool.append(QString(c));
    }
    return pool;
}

QString generatePassword(const GeneratorConfig& config, RandomSource& random) {
    const std::array<QString, 4> classes = enabledClasses(config);
    QString pool;
    for (const QString& chars : classes)
        pool += chars;

    if (pool.isEmpty())
        throw PasswordGeneratorException(QStringLiteral("Mindestens ein Zeichensatz muss aktiviert sein."));
    if (config.length < kGeneratorMinLength)
        throw PasswordGeneratorException(QStringLiteral("Passwortlänge muss mindestens 4 Zeichen betragen."));
    if (config.length > kGeneratorMaxLength)
        throw PasswordGeneratorException(QStringLiteral("Passwortlänge darf maximal 128 Zeichen betragen."));

    // Draw order: one required character per non-empty class, then the fill, then the shuffle.
    QString password;
    password.reserve(config.length);
    for (const QString& chars : classes) {
        if (!chars.isEmpty())
            password.append(pick(chars, random));
    }
    while (password.size() < config.length)
        password.append(pick(pool, random));

    // Fisher-Yates with unbiased draws, so the required characters land anywhere.
    for (qsizetype i = password.size() - 1; i >= 1; --i) {
        const qsizetype j = random.uniform(static_cast<std::uint32_t>(i + 1));
        std::swap(password[i], password[j]);
    }
    return password;
}

}  // namespace lockmere
