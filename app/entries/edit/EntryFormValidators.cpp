/*
 * Each check returns a German message when the text fails and nullopt when it passes. Title, email
 * and website are judged on a trimmed copy. Only the title must be filled in; the other inputs
 * pass when blank.
 */
#include "app/entries/edit/EntryFormValidators.h"

#include <QRegularExpression>

namespace lockmere {

std::optional<QString> validateEntryTitle(const QString& title) {
    if (title.trimmed().isEmpty())
        return QStringLiteral("Bezeichnung ist erforderlich");
    return std::nullopt;
}

std::optional<QString> validateEmail(const QString& email) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    const QString trimmed = email.trimmed();
    if (!trimmed.isEmpty() && !pattern.match(trimmed).hasMatch())
        return QStringLiteral("Ungültige E-Mail-Adresse");
    return std::nullopt;
}

std::optional<QString> validateWebsite(const QString& website) {
    const QString trimmed = website.trimmed();
    if (!trimmed.isEmpty() && !trimmed.startsWith(QStringLiteral("http://")) &&
        !trimmed.startsWith(QStringLiteral("https://")))
        return QStringLiteral("URL muss mit http:// oder https:// beginnen");
    return std::nullopt;
}

QString normalizeTotpSecret(const QString& secret) {
    QString normalized = secret;
    normalized.remove(QLatin1Char(' '));
    return normalized.toUpper();
}

std::optional<QString> validateTotpSecret(const QString& secret, bool sectionOpen) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z2-7]+=*")));
    // A closed section passes first, so text left in its input cannot block saving.
    if (!sectionOpen || secret.trimmed().isEmpty())
        return std::nullopt;
    // Testing the normalised form lets "abcd efgh" pass as "ABCDEFGH"; a tab is not removed and
    // fails.
    if (!pattern.match(normalizeTotpSecret(secret)).hasMatch())
        return QStringLiteral("Ungültiger TOTP-Schlüssel (nur A-Z, 2-7 erlaubt)");
    return std::nullopt;
}

}  // namespace lockmere
