#pragma once

#include "app/core/model/Json.h"

#include <QString>

namespace lockmere {

// An entry's one-time-password settings.
struct TotpConfig {
    QString secret;
    QString algorithm = QStringLiteral("SHA1");
    qint64 digits = 6;
    qint64 period = 30;  // seconds

    Json toJson() const;
    static TotpConfig fromJson(const Json& json);  // `secret` is required

    bool operator==(const TotpConfig&) const = default;
};

}  // namespace lockmere
