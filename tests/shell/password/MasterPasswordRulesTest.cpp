#include "app/shell/password/MasterPasswordRules.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

const QString tooShort = QStringLiteral("Mindestens 12 Zeichen erforderlich.");
const QString hint16 = QStringLiteral("Empfehlung: Mindestens 16 Zeichen für optimale Sicherheit.");
const QString noUpper = QStringLiteral("Mindestens ein Großbuchstabe erforderlich.");
const QString noLower = QStringLiteral("Mindestens ein Kleinbuchstabe erforderlich.");
const QString noDigit = QStringLiteral("Mindestens eine Ziffer erforderlich.");

TEST(MasterPasswordRules, IssuesTable) {
    struct Case {
        QString password;
        QStringList issues;
        std::optional<QString> shown;  // what a form shows: the first blocking issue
    };
    const Case cases[] = {
        {QStringLiteral("Abcdefghij1"), {tooShort}, tooShort},             // 11
        {QStringLiteral("Abcdefghijk1"), {hint16}, std::nullopt},          // 12: hint only
        {QStringLiteral("Abcdefghijklmn1"), {hint16}, std::nullopt},       // 15
        {QStringLiteral("Abcdefghijklmno1"), {}, std::nullopt},            // 16
        {QStringLiteral("abcdefghijk1"), {hint16, noUpper}, noUpper},      // 12 without upper case
        {QStringLiteral("abcd"), {tooShort, noUpper, noDigit}, tooShort},  // only the first is shown
        {QStringLiteral(""), {tooShort, noUpper, noLower, noDigit}, tooShort},
        // Umlauts and ß are letters of neither ASCII case.
        {QStringLiteral("ÄÖÜäöüßÄÖÜäöü12"), {hint16, noUpper, noLower}, noUpper},
        {QStringLiteral("ÄÖÜabcdefghij1"), {hint16, noUpper}, noUpper},
        // Length is counted as given: surrounding blanks count, nothing is trimmed.
        {QStringLiteral("  Abcdefgh1  "), {hint16}, std::nullopt},
        {QStringLiteral("ABCDEFGHIJKLMNOP"), {noLower, noDigit}, noLower},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(masterPasswordIssues(c.password), c.issues) << c.password.toStdString();
        EXPECT_EQ(firstBlockingMasterPasswordIssue(c.password), c.shown) << c.password.toStdString();
    }
}

TEST(MasterPasswordRules, LengthCountsUtf16Units) {
    // Six emoji are twelve UTF-16 code units: long enough, no hint about the minimum.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(6);
    EXPECT_FALSE(masterPasswordIssues(emoji + QStringLiteral("Aa1")).contains(tooShort));
    EXPECT_TRUE(isMasterPasswordHint(hint16));
    EXPECT_FALSE(isMasterPasswordHint(tooShort));
}

}  // namespace
}  // namespace lockmere
