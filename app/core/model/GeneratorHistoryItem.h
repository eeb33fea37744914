#pragma once

#include "app/core/model/Json.h"

#include <QString>

namespace lockmere {

// One remembered generated password.
struct GeneratorHistoryItem {
    QString password;
    qint64 generatedAt = 0;  // ms since the epoch
    qint64 length = 0;
    QString charset;  // short description of the character classes used

    Json toJson() const;
    static GeneratorHistoryItem fromJson(const Json& json);  // all four keys are required

    bool operator==(const GeneratorHistoryItem&) const = default;
};

}  // namespace lockmere
