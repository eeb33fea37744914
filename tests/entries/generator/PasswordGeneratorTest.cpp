#include "app/entries/generator/PasswordGenerator.h"

#include "app/core/errors/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace lockmere {
namespace {

GeneratorConfig config(qint64 length, bool upper, bool lower, bool digits, bool symbols,
                       std::optional<QString> exclude = std::nullopt) {
    GeneratorConfig c;
    c.length = length;
    c.uppercase = upper;
    c.lowercase = lower;
    c.digits = digits;
    c.symbols = symbols;
    c.excludeChars = std::move(exclude);
    return c;
}

// Answers with zero bytes, so every uniform draw yields 0 at once; counts the bytes taken.
class ZeroSource final : public RandomSource {
public:
    void fill(unsigned char* out, std::size_t size) override {
        bytes += size;
        std::memset(out, 0, size);
    }
    std::size_t bytes = 0;
};

// A seeded generator so that the distribution checks are deterministic.
class SeededSource final : public RandomSource {
public:
    void fill(unsigned char* out, std::size_t size) override {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = static_cast<unsigned char>(engine_());
    }

private:
    std::mt19937_64 engine_{20240611};
};

int countIn(const QString& text, QStringView chars) {
    int n = 0;
    for (QChar c : text)
        n += chars.contains(c);
    return n;
}

TEST(PasswordGenerator, LengthFourWithAllClassesHoldsOneOfEach) {
    for (int run = 0; run < 200; ++run) {
        const QString password = generatePassword(config(4, true, true, true, true));
        ASSERT_EQ(password.size(), 4);
        EXPECT_EQ(countIn(password, kGeneratorUppercase), 1) << password.toStdString();
        EXPECT_EQ(countIn(password, kGeneratorLowercase), 1) << password.toStdString();
        EXPECT_EQ(countIn(password, kGeneratorDigits), 1) << password.toStdString();
        EXPECT_EQ(countIn(password, kGeneratorSymbols), 1) << password.toStdString();
    }
}

TEST(PasswordGenerator, ChecksPoolFirstThenLength) {
    const QString noPool = QStringLiteral("Mindestens ein Zeichensatz muss aktiviert sein.");
    const QString tooShort = QStringLiteral("Passwortlänge muss mindestens 4 Zeichen betragen.");
    const QString tooLong = QStringLiteral("Passwortlänge darf maximal 128 Zeichen betragen.");
    struct Case {
        GeneratorConfig config;
        QString error;  // empty: a password of the config's length
    };
    const Case cases[] = {
        {config(3, true, true, true, true), tooShort},
        {config(4, true, true, true, true), {}},
        {config(128, true, true, true, true), {}},
        {config(129, true, true, true, true), tooLong},
        {config(-5, true, false, false, false), tooShort},
        {config(20, false, false, false, false), noPool},
        {config(3, false, false, true, false, "0123456789"), noPool},
        {config(200, false, false, true, false, "0123456789"), noPool},
        {config(20, false, false, true, false, "9876543210abc"), noPool},
    };
    for (const Case& c : cases) {
        try {
            const QString password = generatePassword(c.config);
            EXPECT_TRUE(c.error.isEmpty()) << c.config.length;
            EXPECT_EQ(password.size(), c.config.length);
        } catch (const PasswordGeneratorException& e) {
            EXPECT_EQ(e.message(), c.error) << c.config.length;
            EXPECT_EQ(e.toString(), QStringLiteral("PasswordGeneratorException: ") + c.error);
        }
    }
}

TEST(PasswordGenerator, ExcludedCharactersNeverAppear) {
    // Look-alikes excluded from all classes: none of them in 50 passwords of 128, every other
    // pool character at least once.
    const GeneratorConfig lookAlikes = config(128, true, true, true, true, "0OlI1");
    const QStringList pool = characterPool(lookAlikes);
    EXPECT_EQ(pool.size(), 88 - 5);
    QString seen;
    for (int run = 0; run < 50; ++run)
        seen += generatePassword(lookAlikes);
    for (QChar c : u"0OlI1")
        EXPECT_FALSE(seen.contains(c)) << QString(c).toStdString();
    for (const QString& c : pool)
        EXPECT_TRUE(seen.contains(c)) << c.toStdString();

    // A class emptied by the exclusion adds no required character and is no error.
    const QString lowerOnly = generatePassword(config(64, false, true, true, false, "0123456789"));
    EXPECT_EQ(countIn(lowerOnly, kGeneratorLowercase), 64);
}

TEST(PasswordGenerator, PoolFollowsClassOrderAndExclusion) {
    EXPECT_EQ(characterPool(config(20, true, false, false, true, "AZ!?x")).join(QString()),
              QStringLiteral("BCDEFGHIJKLMNOPQRSTUVWXY@#$%^&*()_+-=[]{}|;:,.<>"));
    EXPECT_EQ(
        characterPool(config(20, true, true, true, true)).join(QString()),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%^&*()_+-=[]{}|;:,.<>?"));
    EXPECT_EQ(withoutExcludedChars(kGeneratorDigits, QString()), QStringLiteral("0123456789"));
    EXPECT_EQ(withoutExcludedChars(kGeneratorDigits, std::nullopt), QStringLiteral("0123456789"));
    EXPECT_EQ(withoutExcludedChars(kGeneratorDigits, QStringLiteral("97531")), QStringLiteral("02468"));
}

// Every draw comes from the injected source: one per required character, per fill character
// and per shuffle step, in that order.
TEST(PasswordGenerator, DrawsEverythingFromTheGivenSource) {
    ZeroSource zeros;
    // Required A a 0 !, fill A A; swaps with j = 0 for i = 5..1 give "a0!AAA".
    EXPECT_EQ(generatePassword(config(6, true, true, true, true), zeros), QStringLiteral("a0!AAA"));
    EXPECT_GE(zeros.bytes, (4u + 2u + 5u) * 4u);
}

TEST(PasswordGenerator, DrawsAreUniform) {
    SeededSource source;
    // Digits only: every digit about equally often over 12,800 fill draws.
    int counts[10] = {};
    for (int run = 0; run < 100; ++run) {
        for (QChar c : generatePassword(config(128, false, false, true, false), source))
            ++counts[c.unicode() - u'0'];
    }
    for (int digit = 0; digit < 10; ++digit) {
        EXPECT_GT(counts[digit], 1280 * 85 / 100) << digit;
        EXPECT_LT(counts[digit], 1280 * 115 / 100) << digit;
    }
    // The shuffle moves the required symbol to every position equally often.
    int symbolAt[4] = {};
    for (int run = 0; run < 4000; ++run) {
        const QString password = generatePassword(config(4, true, true, true, true), source);
        for (int i = 0; i < 4; ++i)
            symbolAt[i] += kGeneratorSymbols.contains(password[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(symbolAt[i], 850) << i;
        EXPECT_LT(symbolAt[i], 1150) << i;
    }
}

}  // namespace
}  // namespace lockmere
