/*
 * Turns a provider's metadata reply into a typed record. It is lenient about the time and strict
 * about the texts: an unreadable time becomes 0 and the run goes on, while a text of another type
 * throws and ends it.
 */
#include "app/sync/RemoteSyncMeta.h"

#include "app/core/errors/FormatException.h"

#include <QDateTime>
#include <QTimeZone>

namespace lockmere {

namespace {

qint64 millisOf(const nlohmann::ordered_json& value) {
    if (value.is_number_integer())
        return value.get<qint64>();
    // A number with a fraction, such as 1.5, also ends here as 0.
    if (!value.is_string())
        return 0;
    QDateTime time = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    if (!time.isValid())
        return 0;
    // A server time without a zone is read as UTC.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    // So a zoneless 1970-01-01T00:00:01 gives 1000 on every device, whatever its local zone;
    // otherwise two devices would order the same copies differently.
    return time.toMSecsSinceEpoch();
}

QString textOf(const nlohmann::ordered_json& reply, const char* key) {
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw FormatException(QStringLiteral("meta: %1 is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

RemoteSyncMeta RemoteSyncMeta::fromReply(const nlohmann::ordered_json& reply) {
    if (!reply.is_object())
        throw FormatException(QStringLiteral("meta: reply is not an object"));
    RemoteSyncMeta meta;
    const auto modified = reply.find("lastModified");
    if (modified != reply.end())
        meta.lastModified = millisOf(*modified);
    meta.checksum = textOf(reply, "checksum");
    meta.deviceId = textOf(reply, "deviceId");
    return meta;
}

}  // namespace lockmere
