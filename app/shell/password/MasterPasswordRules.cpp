/*
 * Checks a new master password against fixed rules and returns the texts to show, from which the
 * form helper picks the first that is not a mere hint.
 */
#include "app/shell/password/MasterPasswordRules.h"

#include <algorithm>

namespace lockmere {

namespace {

// Both bounds are included; an empty text has no match.
bool hasCharIn(const QString& text, char16_t first, char16_t last) {
    return std::any_of(text.cbegin(), text.cend(), [first, last](QChar c) {
        const char16_t unit = c.unicode();
        return unit >= first && unit <= last;
    });
}

}  // namespace

// The two length texts exclude each other. "Abcdefghijk1" has 12 units and yields only the hint.
QStringList masterPasswordIssues(const QString& password) {
    QStringList issues;
    if (password.size() < 12)
        issues << QStringLiteral("Mindestens 12 Zeichen erforderlich.");
    else if (password.size() < 16)
        issues << QStringLiteral("Empfehlung: Mindestens 16 Zeichen für optimale Sicherheit.");
    if (!hasCharIn(password, u'A', u'Z'))
        issues << QStringLiteral("Mindestens ein Großbuchstabe erforderlich.");
    if (!hasCharIn(password, u'a', u'z'))
        issues << QStringLiteral("Mindestens ein Kleinbuchstabe erforderlich.");
    if (!hasCharIn(password, u'0', u'9'))
        issues << QStringLiteral("Mindestens eine Ziffer erforderlich.");
    return issues;
}

bool isMasterPasswordHint(const QString& issue) { return issue.startsWith(QLatin1String("Empfehlung")); }

// The hint precedes the letter rules, so it must be skipped: "abcdefghijk1" yields hint, then
// missing capital, and the latter is returned.
std::optional<QString> firstBlockingMasterPasswordIssue(const QString& password) {
    for (const QString& issue : masterPasswordIssues(password)) {
        if (!isMasterPasswordHint(issue))
            return issue;
    }
    return std::nullopt;
}

}  // namespace lockmere
