#include "app/platform/KeychainProtectedStore.h"

#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>

#include <gtest/gtest.h>

#include <stdexcept>

namespace lockmere {
namespace {

using test::runTask;

// Talks to a real Secret Service. scripts/with-keyring.sh (used by scripts/test.sh) starts a
// private session bus with an unlocked keyring and sets LOCKMERE_KEYRING_AVAILABLE=1.
class KeychainProtectedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qgetenv("LOCKMERE_KEYRING_AVAILABLE") != "1")
            GTEST_SKIP() << "No keyring: run this test through scripts/with-keyring.sh (a private D-Bus session "
                            "with an unlocked gnome-keyring).";
        auto* bus = QDBusConnection::sessionBus().interface();
        if (!bus || !bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            GTEST_SKIP() << "No Secret Service (org.freedesktop.secrets) on the session bus.";
    }
};

TEST_F(KeychainProtectedStoreTest, StoresReplacesAndRemovesSecrets) {
    // A service name of its own per run: nothing from another run can interfere.
    KeychainProtectedStore store(QStringLiteral("Lockmere-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString key = QStringLiteral("lockmere_biometric_keys");

    EXPECT_EQ(runTask(store.read(key)), std::nullopt);

    const QString value = QStringLiteral("{\"a\":\"äöü ß €\"}");
    runTask(store.write(key, value));
    EXPECT_EQ(runTask(store.read(key)), value);

    runTask(store.write(key, QStringLiteral("second")));
    EXPECT_EQ(runTask(store.read(key)), QStringLiteral("second"));
    EXPECT_EQ(runTask(store.read(QStringLiteral("unlock_failed_attempts"))), std::nullopt);

    runTask(store.remove(key));
    EXPECT_EQ(runTask(store.read(key)), std::nullopt);
    // Removing what is not there is no error.
    EXPECT_NO_THROW(runTask(store.remove(key)));
}

}  // namespace
}  // namespace lockmere
