#include "app/sync/InviteEmail.h"
#include "tests/sync/CloudTestSupport.h"
#include "tools/cloud_standin/BackendState.h"
#include "tools/cloud_standin/CloudBackend.h"

using namespace lockmere;
using namespace lockmere::test;
using standin::Request;
using standin::Response;

class InviteEmailTest : public CloudFixture {};

// The invitation e-mail is a request of its own, without a session: the stand-in's endpoint
// records it, and only its 200 counts as sent.
TEST_F(InviteEmailTest, PostsTheInvitationWithoutASessionAndAnswersByTheStatus) {
    standin::CloudBackend backend(*server);
    EXPECT_TRUE(runTask(sendInviteEmail(QStringLiteral("bob@example.org"), QStringLiteral("anna@example.org"),
                                        QStringLiteral("Familie"))));
    ASSERT_EQ(backend.state().inviteMails.size(), 1);
    EXPECT_EQ(backend.state().inviteMails[0].value("vaultName", ""), "Familie");
    const Request& request = server->requests().last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/send-invite-email");
    EXPECT_EQ(request.body,
              QByteArray(R"({"email":"bob@example.org","vaultName":"Familie","senderEmail":"anna@example.org"})"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(request.header("Authorization").has_value());

    // Without a sender its key is null.
    EXPECT_TRUE(runTask(sendInviteEmail(QStringLiteral("bob@example.org"), std::nullopt, QStringLiteral("Standard"))));
    EXPECT_EQ(server->requests().last().body,
              QByteArray(R"({"email":"bob@example.org","vaultName":"Standard","senderEmail":null})"));
    EXPECT_EQ(backend.state().inviteMails.size(), 2);

    // Another success status, a server error and a dropped
    // connection are all "not sent", never a failure thrown at the caller.
    const std::pair<const char*, Response> answers[] = {
        {"201", Response::json(201, {{"sent", true}})},
        {"500", Response::json(500, {})},
        {"dropped", Response::dropped()},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        server->on("POST", "/api/send-invite-email", [answer](const Request&) { return answer; });
        EXPECT_FALSE(runTask(sendInviteEmail(QStringLiteral("bob@example.org"), std::nullopt, QStringLiteral("X"))));
    }
    EXPECT_EQ(backend.state().inviteMails.size(), 2);
}
