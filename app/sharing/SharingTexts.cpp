/*
 * Builds German texts for the sharing screens and reads text members out of backend JSON. The
 * functions are independent of each other and keep no state between calls apart from one compiled
 * date pattern. A role or date that is not recognised comes back as it was given, so the user
 * still sees something. Choosing a vault name is the one multi-step task: it tries the plain name,
 * then the owner, then numbers until one is free.
 */
#include "app/sharing/SharingTexts.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace lockmere {

QString roleLabel(const std::optional<QString>& role) {
    if (!role)
        return QStringLiteral("Unbekannt");
    if (*role == QLatin1String("owner"))
        return QStringLiteral("Besitzer");
    if (*role == QLatin1String("editor"))
        return QStringLiteral("Bearbeiter");
    if (*role == QLatin1String("viewer"))
        return QStringLiteral("Betrachter");
    return *role;
}

QString formatInvitationExpiry(const std::optional<QString>& expiresAt) {
    if (!expiresAt)
        return QString();
    // The date as written in the text: the zone and the time of day change nothing.
    static const QRegularExpression isoDateTime(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    // Trimmed for matching only: text that does not match goes back with its spaces.
    const QRegularExpressionMatch match = isoDateTime.match(expiresAt->trimmed());
    if (!match.hasMatch())
        return *expiresAt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    // Zero length means the time group took no part, as in "2027-03-05", so its hour and minute
    // are not checked.
    const bool hasTime = match.capturedLength(4) > 0;
    // The pattern checks digits, not ranges: "2027-02-30" and "2027-03-05T24:10" both match it and
    // are returned unchanged here.
    if (!QDate(year, month, day).isValid() ||
        (hasTime && (match.captured(4).toInt() > 23 || match.captured(5).toInt() > 59)))
        return *expiresAt;
    return QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year);
}

QString acceptedVaultName(const std::optional<QString>& sharedName, const QString& ownerEmail, const QStringList& taken,
                          int maxLength) {
    QString base = sharedName.value_or(QString()).trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Geteilter Tresor");
    const auto isFree = [&](const QString& name) { return !taken.contains(name, Qt::CaseInsensitive); };
    // The suffix stays whole; the name before it gives way.
    const auto fitted = [&](const QString& suffix) {
        // With maxLength 10, "Standard" and " (2)" leave 6 characters for the name and give
        // "Standa (2)". At least one character of the name is kept, and the outer cut holds the
        // limit even then.
        return (base.left(std::max<qsizetype>(1, maxLength - suffix.size())).trimmed() + suffix).left(maxLength);
    };
    // The second trim removes a space that the cut may leave at the end.
    const QString plain = base.left(maxLength).trimmed();
    if (isFree(plain))
        return plain;
    const QString owner = ownerEmail.trimmed();
    // The 4 stands for the space, two brackets and at least one character of the name.
    if (!owner.isEmpty() && owner.size() + 4 <= maxLength) {
        const QString byOwner = fitted(QStringLiteral(" (%1)").arg(owner));
        if (isFree(byOwner))
            return byOwner;
    }
    // Starts at 2 because the unnumbered name stands for the first. The base is fitted anew for
    // each n, since " (10)" needs one character more than " (9)".
    for (int n = 2;; ++n) {
        const QString numbered = fitted(QStringLiteral(" (%1)").arg(n));
        if (isFree(numbered))
            return numbered;
    }
}

QString acceptedWithoutContentsText(const QString& vaultName) {
    return QStringLiteral(
               "Einladung angenommen, aber der Inhalt von \"%1\" konnte noch nicht geladen werden. Er wird "
               "bei der nächsten Synchronisation nachgeladen.")
        .arg(vaultName);
}

std::optional<QString> jsonText(const nlohmann::ordered_json& object, const char* key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace lockmere
