#pragma once

#include <QString>

namespace lockmere {

// The vault one backend call acts on. Every call carries it, so that two runs in flight on
// one backend can never write one vault's file under the other's id.
struct SyncTarget {
    QString vaultId = QStringLiteral("default");
    QString vaultName = QStringLiteral("Standard");

    bool operator==(const SyncTarget&) const = default;
};

}  // namespace lockmere
