// The bridge's password unlock over the program's own vault service, with the real key
// derivation held at a gate: a burst of wrong passwords never has two derivations running.

#include "app/integration/bridge/BridgeUnlockActions.h"
#include "app/integration/bridge/VaultServiceBridgeVault.h"
#include "app/integration/bridge/VaultServiceUnlockVault.h"
#include "app/platform/Environment.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/integration/bridge/BridgeTestSupport.h"

using namespace lockmere;
using namespace lockmere::test;

class BridgeUnlockOverVaultService : public VaultServiceTest {};

TEST_F(BridgeUnlockOverVaultService, ABurstRunsOneDerivationAtATime) {
    installVaults({{makeRecord("default", true), personalFile("geheim", VaultData::create())}});
    runTask(service->initialize());
    ASSERT_EQ(service->state(), VaultState::locked);
    GatedDeriver gate(0);
    service->setKeyDeriver(gate.deriver());
    qint64 nowMs = 1'800'000'000'000;
    Environment::current().clock = [&nowMs] { return nowMs; };

    BrowserBridge bridge;
    auto actions = std::make_shared<BridgeUnlockActions>(std::make_shared<VaultServiceUnlockVault>(*service), nullptr);
    bridge.setUnlockHandler(actions);
    runTask(bridge.startWith(std::make_shared<VaultServiceBridgeVault>(*service), false));
    ASSERT_TRUE(bridge.isRunning());
    QFile info(bridgeInfoPath(vaultBaseDirectory()));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const std::string token = json::parse(std::string_view(info.readAll().toStdString()))["token"];
    auto ask = [&](const char* password, int id) {
        Json request = Json::object();
        request["id"] = std::to_string(id);
        request["action"] = "unlock";
        request["token"] = token;
        request["params"]["password"] = password;
        return json::dumpText(request);
    };

    BridgeClient client(*bridge.port());
    ASSERT_TRUE(client.waitConnected());
    for (int i = 0; i < 20; ++i)
        client.sendText(ask("falsch", i));
    // Each derivation is let through only once it is the only one waiting.
    while (client.replies.size() < 20) {
        ASSERT_TRUE(waitUntil([&] { return gate.waiting() > 0 || client.replies.size() == 20; }));
        drainEvents(10);
        ASSERT_LE(gate.waiting(), 1);
        gate.releaseAll();
    }
    EXPECT_EQ(gate.calls(), 5);
    EXPECT_EQ(actions->lockout().failedAttempts(), 5);
    EXPECT_NE(service->state(), VaultState::unlocked);

    // Once the lockout has passed, the right password opens the vault and clears the count.
    nowMs += 30'000;
    const QString reply = [&] {
        client.sendText(ask("geheim", 99));
        waitUntil([&] { return gate.waiting() > 0; });
        gate.releaseAll();
        waitUntil([&] { return client.replies.size() == 21; }, 20000);
        return client.replies.value(20);
    }();
    EXPECT_EQ(reply, R"({"id":"99","success":true,"data":{"success":true}})");
    EXPECT_EQ(service->state(), VaultState::unlocked);
    EXPECT_EQ(actions->lockout().failedAttempts(), 0);
    EXPECT_FALSE(protectedStore->values.contains(BridgeLockout::failedAttemptsKey()));
}
