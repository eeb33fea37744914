#pragma once

// Shared set-up of the backend client tests: a loopback HTTPS stand-in with a certificate
// made for the test, the built-in settings pointed at it and its certificate pinned, an
// in-memory protected store, and clients whose waits between attempts are recorded instead
// of slept.

#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/platform/network/CloudConfig.h"
#include "app/sync/TandrelCloudClient.h"
#include "tests/support/Overrides.h"
#include "tests/support/StandInCloudConfig.h"
#include "tests/support/TestSupport.h"
#include "tools/cloud_standin/CloudStandIn.h"

#include <QHostAddress>
#include <QTcpServer>

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lockmere::test {

class CloudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        ASSERT_TRUE(server->start());
        config = useStandInBackend(server->port(), identity.pin());
        store = std::make_shared<MemoryProtectedStore>();
        Environment::current().protectedStore = store;
        client = makeClient();
    }

    std::unique_ptr<TandrelCloudClient> makeClient() {
        auto made = std::make_unique<TandrelCloudClient>(createPinnedHttpClient(), store.get());
        made->setRetryDelay([this](std::chrono::milliseconds wait) -> QCoro::Task<void> {
            waits.push_back(static_cast<int>(wait.count()));
            co_return;
        });
        made->setLogSink([this](const QString& line) { logs << line; });
        return made;
    }

    void useConfig(const CloudConfig& changed) {
        config = changed;
        Environment::current().cloud = config;
        client = makeClient();
    }

    // A session with access token "A1" and refresh token "R1", signed in through the stand-in.
    void signIn() {
        server->on("POST", "/api/auth/login", [](const standin::Request&) {
            return standin::Response::json(200, {{"token", "A1"}, {"refreshToken", "R1"}, {"user", {{"id", "u1"}}}});
        });
        runTask(client->login(QStringLiteral("anna@example.org"), QStringLiteral("pw")));
        logs.clear();
    }

    static std::optional<QByteArray> bearerOf(const standin::Request& request) {
        return request.header("Authorization");
    }

    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    CloudConfig config;
    std::shared_ptr<MemoryProtectedStore> store;
    std::unique_ptr<TandrelCloudClient> client;
    std::vector<int> waits;
    QStringList logs;
};

// A loopback port on which nothing listens (connections are refused).
inline int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace lockmere::test
