/*
 * Posts one JSON object with the recipient, the vault name and the sender to the cloud's base URL
 * and turns the outcome into a bool. A std::exception on the way, from creating the client to
 * receiving the reply, is logged and ends as false.
 */
#include "app/sync/InviteEmail.h"

#include "app/core/errors/FailureLog.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/sync/SyncLog.h"

#include <QDebug>

#include <nlohmann/json.hpp>

namespace lockmere {

QCoro::Task<bool> sendInviteEmail(QString email, std::optional<QString> senderEmail, QString vaultName) {
    std::unique_ptr<PinnedHttpClient> client;
    bool sent = false;
    try {
        client = createPinnedHttpClient();
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        body["email"] = email.toStdString();
        body["vaultName"] = vaultName.toStdString();
        // Without a sender the key is still sent, with the value null.
        body["senderEmail"] = senderEmail ? nlohmann::ordered_json(senderEmail->toStdString()) : nullptr;
        HttpRequest request;
        request.method = QByteArrayLiteral("POST");
        request.url = QUrl(CloudConfig::current().baseUrl() + QStringLiteral("/send-invite-email"));
        request.headers = {{QByteArray("Content-Type"), QByteArray("application/json")}};
        request.body = QByteArray::fromStdString(body.dump());
        request.timeout = std::chrono::milliseconds(30000);
        const HttpReply reply = co_await client->send(std::move(request));
        sent = reply.status == 200;
    } catch (const std::exception& e) {
        logFailure(lcSync(), QStringLiteral("sendInviteEmail"), e);
    }
    // Stands after the try block so that a failed request closes its client too; the pointer is
    // empty when creating the client threw.
    if (client)
        client->close();
    co_return sent;
}

}  // namespace lockmere
