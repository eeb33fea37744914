#pragma once

#include "app/core/model/Json.h"

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// What one bridge unlock attempt came to.
struct BridgeUnlockResult {
    // The reply's failure text (the envelope's failure form), or none for a success envelope.
    std::optional<QString> failure;
    // The success envelope's data, such as {"success": true}.
    Json data = Json::object();
    // The vaults were unlocked: the bridge lets the requesting connection read entries and
    // starts (or refreshes) its session.
    bool unlocked = false;
};

// The unlock actions of the bridge ("unlock", "unlockBiometric") and their lockout. The bridge
// answers both as unknown actions while none is installed.
class BridgeUnlockHandler {
public:
    virtual ~BridgeUnlockHandler() = default;
    // Loads the lockout state kept across restarts; awaited by the bridge's start.
    virtual QCoro::Task<void> loadLockoutState() = 0;
    // `params` is the request's "params" object.
    virtual QCoro::Task<BridgeUnlockResult> unlock(Json params) = 0;
    virtual QCoro::Task<BridgeUnlockResult> unlockBiometric() = 0;
};

}  // namespace lockmere
