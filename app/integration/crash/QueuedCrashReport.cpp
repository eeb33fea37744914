/*
 * Converts a waiting crash report to its stored JSON form and back. `serial` is left out both
 * ways, so a report that has been read back carries 0 there.
 */
#include "app/integration/crash/QueuedCrashReport.h"

#include <stdexcept>

namespace lockmere {

nlohmann::ordered_json QueuedCrashReport::toJson() const {
    nlohmann::ordered_json json;
    json["body"] = body;
    json["queued_at"] = queuedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    json["attempts"] = attempts;
    return json;
}

QueuedCrashReport QueuedCrashReport::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object() || !json.contains("body") || !json.at("body").is_object())
        throw std::invalid_argument("queued crash report without body");
    QueuedCrashReport report;
    report.body = json.at("body");
    // A missing or non-string time makes the JSON library throw its own exception type, not
    // std::invalid_argument, so a caller has to catch std::exception to cover both.
    report.queuedAt =
        QDateTime::fromString(QString::fromStdString(json.at("queued_at").get<std::string>()), Qt::ISODateWithMs);
    if (!report.queuedAt.isValid())
        throw std::invalid_argument("queued crash report without a valid time");
    if (json.contains("attempts"))
        report.attempts = json.at("attempts").get<int>();
    return report;
}

}  // namespace lockmere
