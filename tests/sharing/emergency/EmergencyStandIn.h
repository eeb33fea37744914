/*
 * Runs a cloud server inside the test process and seeds it with accounts, so a test can act as
 * several signed-in users. start() builds the certificate, the server and the backend in that
 * order, because each is made from the one before, and then points the environment at the server.
 * stop() only clears that setting; the server object lives on until the struct is destroyed.
 */
#pragma once

// The stand-in backend with five signed-in accounts (anna, bert, carla, dora, emil; token
// "token-<name>"), and CloudConfig pointed at it, for the emergency tests.

#include "app/platform/Environment.h"
#include "app/platform/network/CloudConfig.h"
#include "tests/support/StandInCloudConfig.h"
#include "tools/cloud_standin/CloudBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace lockmere::test {

struct EmergencyStandIn {
    // False when the server did not start.
    bool start() {
        identity = standin::TestCertificate::make(QStringLiteral("stand-in"));
        server = std::make_unique<standin::CloudStandIn>(identity);
        backend = std::make_unique<standin::CloudBackend>(*server);
        if (!server->start())
            return false;
        // Port and pin are handed over only after a successful start; on failure the environment's
        // cloud setting stays as it was.
        useStandInBackend(server->port(), identity.pin());
        for (const char* name : {"anna", "bert", "carla", "dora", "emil"}) {
            const QString email = QString::fromLatin1(name) + QStringLiteral("@example.org");
            standin::BackendState::Account account;
            account.userId = QStringLiteral("u-") + QString::fromLatin1(name);
            account.email = email;
            backend->state().accounts.insert(email, account);
            backend->state().accessTokens.insert(tokenOf(name), account.userId);
        }
        return true;
    }

    void stop() { Environment::current().cloud = std::nullopt; }

    static QString tokenOf(const char* name) { return QStringLiteral("token-") + QString::fromLatin1(name); }
    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }

    // Members are destroyed in reverse order, so the backend goes before the server it was built
    // on.
    standin::TestCertificate identity;
    std::unique_ptr<standin::CloudStandIn> server;
    std::unique_ptr<standin::CloudBackend> backend;
};

}  // namespace lockmere::test
