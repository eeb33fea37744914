#pragma once

#include <QString>

namespace lockmere {

class SessionToken;

// `.bridge_info` in the vault folder: {"port", "token", "pid", "started"} as one compact JSON
// object, written in place at every start. Created readable by the owner only (never wider,
// not even for a moment), since it holds the token. Throws std::runtime_error on failure.
void writeBridgeInfo(const QString& folder, quint16 port, const SessionToken& token);

QString bridgeInfoPath(const QString& folder);

}  // namespace lockmere
