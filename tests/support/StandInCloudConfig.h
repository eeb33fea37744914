#pragma once

#include "app/platform/Environment.h"
#include "app/platform/network/CloudConfig.h"

#include <QString>

namespace lockmere::test {

// Points the built-in backend settings at a loopback stand-in on `port` and trusts its
// certificate's `pin` beside the first built-in one; returns what it set.
inline CloudConfig useStandInBackend(int port, const QString& pin) {
    CloudConfig config = CloudConfig::defaults();
    config.backendHost = QStringLiteral("127.0.0.1");
    config.backendPort = port;
    config.pinSetB = {config.pinSetB.value(0), pin};
    Environment::current().cloud = config;
    return config;
}

}  // namespace lockmere::test
