#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace lockmere {

// A report waiting to be sent.
struct QueuedCrashReport {
    nlohmann::ordered_json body;
    QDateTime queuedAt;
    int attempts = 0;  // failed send attempts
    // Identifies the report in memory so that a send loop removes exactly what it sent.
    quint64 serial = 0;

    // {"body", "queued_at": UTC ISO-8601, "attempts"}
    nlohmann::ordered_json toJson() const;
    // "attempts" may be absent (0); anything malformed throws.
    static QueuedCrashReport fromJson(const nlohmann::ordered_json& json);
};

}  // namespace lockmere
