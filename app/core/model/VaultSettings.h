#pragma once

#include "app/core/model/GeneratorConfig.h"
#include "app/core/model/GeneratorHistoryItem.h"
#include "app/core/model/Json.h"

#include <QList>

#include <optional>

namespace lockmere {

// Per-vault settings inside the encrypted payload.
struct VaultSettings {
    qint64 clipboardClearSeconds = 30;  // 0 = never
    qint64 autoLockMinutes = 5;         // 0 = never
    GeneratorConfig defaultGenerator;
    QList<GeneratorHistoryItem> generatorHistory;  // newest first

    struct CreateArgs {
        std::optional<qint64> clipboardClearSeconds;
        std::optional<qint64> autoLockMinutes;
        std::optional<GeneratorConfig> defaultGenerator;
        std::optional<QList<GeneratorHistoryItem>> generatorHistory;
    };
    // Values not given take the defaults above.
    static VaultSettings create(CreateArgs args = {});

    Json toJson() const;
    static VaultSettings fromJson(const Json& json);

    bool operator==(const VaultSettings&) const = default;
};

}  // namespace lockmere
