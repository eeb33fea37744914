#pragma once

#include "app/core/model/Json.h"

#include <QString>

#include <optional>

namespace lockmere {

// Password generator options.
struct GeneratorConfig {
    qint64 length = 20;
    bool uppercase = true;
    bool lowercase = true;
    bool digits = true;
    bool symbols = true;
    std::optional<QString> excludeChars;  // characters never to be used

    Json toJson() const;
    static GeneratorConfig fromJson(const Json& json);

    bool operator==(const GeneratorConfig&) const = default;
};

}  // namespace lockmere
