#include "app/entries/generator/PasswordGenerator.h"

#include "app/core/errors/Exceptions.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Serves the generator's draws from blocks of bytes taken from `source`: each call into the
// secure source costs about a microsecond, and a password of 128 characters needs some 260
// draws. The bytes are wiped when the generator is done.
class BufferedDraws final : public RandomSource {
public:
    BufferedDraws(RandomSource& source, std::size_t size) : source_(source), buffer_(size) { refill(); }

    void fill(unsigned char* out, std::size_t size) override {
        while (size > 0) {
            if (used_ == buffer_.size())
                refill();
            const std::size_t n = std::min(size, buffer_.size() - used_);
            std::memcpy(out, buffer_.data() + used_, n);
            used_ += n;
            out += n;
            size -= n;
        }
    }

private:
    void refill() {
        source_.fill(buffer_.data(), buffer_.size());
        used_ = 0;
    }

    RandomSource& source_;
    SecureBytes buffer_;
    std::size_t used_ = 0;
};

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

QString generatePassword(const GeneratorConfig& config, RandomSource& source) {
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

    // Up to 4 required characters, the fill and length - 1 shuffle steps, 4 bytes per draw;
    // a redrawn value (rare: every bound is at most 129) takes a further block.
    BufferedDraws draws(source, static_cast<std::size_t>(2 * config.length + 3) * sizeof(std::uint32_t));

    // Draw order: one required character per non-empty class, then the fill, then the shuffle.
    QString password;
    password.reserve(config.length);
    for (const QString& chars : classes) {
        if (!chars.isEmpty())
            password.append(pick(chars, draws));
    }
    while (password.size() < config.length)
        password.append(pick(pool, draws));

    // Fisher-Yates with unbiased draws, so the required characters land anywhere.
    for (qsizetype i = password.size() - 1; i >= 1; --i) {
        const qsizetype j = draws.uniform(static_cast<std::uint32_t>(i + 1));
        std::swap(password[i], password[j]);
    }
    return password;
}

}  // namespace lockmere
