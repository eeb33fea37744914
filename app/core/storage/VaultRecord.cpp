/*
 * Converts registry rows between their struct and JSON, and their creation time between QDateTime
 * and text. The time keeps one distinction throughout: text without a zone stays local and is
 * written back without one, while text with a zone becomes UTC and is written with "Z". Parsing,
 * formatting and comparison all rest on this, so a change to one has to be matched in the others.
 */
#include "app/core/storage/VaultRecord.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace lockmere {

QString formatRecordDateTime(const QDateTime& time) {
    if (time.timeSpec() == Qt::LocalTime)
        return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Any other time spec is converted first, so 14:00 at offset +02:00 is written as
    // "12:00:00.000Z".
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime parseRecordDateTime(const QString& text) {
    QString s = text.trimmed();
    // Accepts "2024-05-01 13:45:10" by putting the "T" at index 10, right after the ten characters
    // of the date. The size test keeps the index in range for shorter texts.
    if (s.size() > 10 && s[10] == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    // Qt reads at most milliseconds: cut longer fractions (microseconds) down to three digits.
    static const QRegularExpression longFraction(QStringLiteral("([.,]\\d{3})\\d+"));
    // Turns "13:45:10.123456Z" into "13:45:10.123Z". The extra digits are cut, not rounded, and a
    // fraction of three digits or fewer does not match.
    s.replace(longFraction, QStringLiteral("\\1"));
    QDateTime time = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // An offset is resolved here and not kept: 13:45+02:00 becomes 11:45 UTC.
    if (time.timeSpec() != Qt::LocalTime)
        time = time.toUTC();
    return time;
}

Json VaultRecord::toJson() const {
    Json json = Json::object();
    json["id"] = json::toStd(id);
    json["name"] = json::toStd(name);
    json["createdAt"] = json::toStd(formatRecordDateTime(createdAt));
    json["isDefault"] = isDefault;
    if (isShared)
        json["isShared"] = true;
    json::putIfPresent(json, "sharedVaultId", sharedVaultId);
    json::putIfPresent(json, "ownerEmail", ownerEmail);
    json::putIfPresent(json, "role", role);
    json::putIfPresent(json, "userId", userId);
    if (isFirmVault)
        json["isFirmVault"] = true;
    json::putIfPresent(json, "firmenkundeId", firmenkundeId);
    if (removed)
        json["removed"] = true;
    return json;
}

VaultRecord VaultRecord::fromJson(const Json& json) {
    VaultRecord record;
    record.id = json::requireString(json, "id");
    record.name = json::requireString(json, "name");
    const QString created = json::requireString(json, "createdAt");
    record.createdAt = parseRecordDateTime(created);
    // parseRecordDateTime reports bad text only through an invalid value, so it has to be turned
    // into an error here before the record is used.
    if (!record.createdAt.isValid())
        throw JsonShapeError("JSON-Wert \"createdAt\" ist kein Datum: " + created.toStdString());
    // An absent flag reads as false, which matches toJson leaving out the other flags when they
    // are false.
    record.isDefault = json::optBool(json, "isDefault").value_or(false);
    record.isShared = json::optBool(json, "isShared").value_or(false);
    record.sharedVaultId = json::optString(json, "sharedVaultId");
    record.ownerEmail = json::optString(json, "ownerEmail");
    record.role = json::optString(json, "role");
    record.userId = json::optString(json, "userId");
    record.isFirmVault = json::optBool(json, "isFirmVault").value_or(false);
    record.firmenkundeId = json::optString(json, "firmenkundeId");
    record.removed = json::optBool(json, "removed").value_or(false);
    return record;
}

bool VaultRecord::operator==(const VaultRecord& other) const {
    // QDateTime compares instants only. On a machine two hours ahead of UTC, 14:00 local equals
    // 12:00 UTC, yet the two are stored as different texts, so the kind of time is compared as
    // well.
    const bool utc = createdAt.timeSpec() != Qt::LocalTime;
    const bool otherUtc = other.createdAt.timeSpec() != Qt::LocalTime;
    return id == other.id && name == other.name && createdAt == other.createdAt && utc == otherUtc &&
           isDefault == other.isDefault && isShared == other.isShared && sharedVaultId == other.sharedVaultId &&
           ownerEmail == other.ownerEmail && role == other.role && userId == other.userId &&
           isFirmVault == other.isFirmVault && firmenkundeId == other.firmenkundeId && removed == other.removed;
}

}  // namespace lockmere
