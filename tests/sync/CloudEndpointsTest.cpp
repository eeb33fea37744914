#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FormatException.h"
#include "tests/sync/CloudTestSupport.h"

using namespace lockmere;
using namespace lockmere::test;
using standin::Request;
using standin::Response;

namespace {

// Runs the action and turns its outcome into one comparable text, so a test checks exception class
// and message together, as in "TandrelCloudException: Server-Fehler (Status: 204)". An action that
// returns normally gives a marker text, so a missing exception fails the comparison instead of
// passing unnoticed.
template <typename Action>
QString failureOf(Action action) {
    try {
        action();
    } catch (const LockmereException& e) {
        return e.className() + ": " + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

}  // namespace

class CloudEndpoints : public CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        signIn();
    }
    // Needs at least one recorded request, which the sign-in in SetUp provides. Read it before the
    // next client call, which adds a request of its own.
    const Request& last() const { return server->requests().last(); }
};

// The id "default" goes to the singular path without an id, other ids to the plural path as one
// encoded segment. In "../a b" the slash becomes %2F and the space %20, so the id can't reach into
// another path. A 404 means that there is no remote state yet and gives an empty optional, not an
// exception.
TEST_F(CloudEndpoints, VaultPathsCarryTheVaultAndEncodeIt) {
    server->onPattern("GET", "/api/vaults/{id}/meta", [](const Request&) { return Response::empty(404); });
    server->on("GET", "/api/vault/meta", [](const Request&) { return Response::empty(404); });
    struct Case {
        QString id;
        QByteArray path;
    };
    for (const Case& c : std::vector<Case>{{"default", "/api/vault/meta"},
                                           {"lq3x", "/api/vaults/lq3x/meta"},
                                           {"../a b", "/api/vaults/..%2Fa%20b/meta"}}) {
        EXPECT_FALSE(runTask(client->fetchRemoteMeta(SyncTarget{c.id, "x"})).has_value());
        EXPECT_EQ(last().path, c.path);
    }
}

TEST_F(CloudEndpoints, MetaReplies) {
    struct Case {
        const char* name;
        nlohmann::ordered_json reply;
        RemoteSyncMeta meta;
    };
    // lastModified counts milliseconds since 1970 in UTC, so the ISO text 2023-11-14T22:13:20.123Z
    // and the integer 1700000000123 must give the same result. What can't be read falls back to 0
    // or an empty string without failing the call: 1.5 becomes 0, not 1, and a null checksum
    // becomes "".
    const std::vector<Case> cases = {
        {"integer",
         {{"lastModified", 1700000000123LL}, {"checksum", "c"}, {"deviceId", "d"}},
         RemoteSyncMeta{1700000000123LL, "c", "d"}},
        {"iso text", {{"lastModified", "2023-11-14T22:13:20.123Z"}}, RemoteSyncMeta{1700000000123LL, "", ""}},
        {"unreadable text", {{"lastModified", "gestern"}, {"checksum", nullptr}}, RemoteSyncMeta{0, "", ""}},
        {"fraction and boolean", {{"lastModified", 1.5}}, RemoteSyncMeta{0, "", ""}},
        {"empty object", nlohmann::ordered_json::object(), RemoteSyncMeta{0, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler keeps its own copy of the row, so it doesn't depend on the loop variable.
        server->on("GET", "/api/vault/meta", [c](const Request&) { return Response::json(200, c.reply); });
        EXPECT_EQ(runTask(client->fetchRemoteMeta(SyncTarget{})), c.meta);
    }
    // Unlike an odd body in a 200 reply, an error status does fail the call, even though its body
    // is valid JSON.
    server->on("GET", "/api/vault/meta", [](const Request&) { return Response::json(500, {{"x", 1}}); });
    EXPECT_EQ(failureOf([&] { runTask(client->fetchRemoteMeta(SyncTarget{})); }),
              "TandrelCloudException: Metadaten konnten nicht abgerufen werden: Server-Fehler. Bitte spaeter erneut "
              "versuchen.");
}

TEST_F(CloudEndpoints, UploadDownloadAndConflict) {
    server->on("PUT", "/api/vault", [](const Request&) { return Response::json(201, {}); });
    runTask(client->uploadVault(SyncTarget{}, "{\"v\":1}"));
    // The vault text travels as a JSON string inside "data", so its own quotes arrive escaped. The
    // default target sends no vaultName; the named target further down does.
    EXPECT_EQ(last().body, QByteArray(R"({"data":"{\"v\":1}"})"));
    // The 409 carries the server's time stamp, which has to come out of the exception as 77 so
    // that the caller can tell which state it collided with.
    server->onPattern("PUT", "/api/vaults/{id}", [](const Request&) {
        return Response::json(409, {{"serverLastModified", 77}});
    });
    try {
        runTask(client->uploadVault(SyncTarget{"ab1", "Privat"}, "t"));
        // Reached when the upload returns despite the 409; without it the test would pass with no
        // exception at all.
        ADD_FAILURE() << "no conflict";
    } catch (const TandrelCloudConflictException& e) {
        EXPECT_EQ(e.serverLastModified(), 77);
        EXPECT_EQ(e.message(), "Konflikt mit aktuellem Zustand.");
    }
    EXPECT_EQ(last().body, QByteArray(R"({"data":"t","vaultName":"Privat"})"));
    // The downloaded body isn't JSON although it is labelled so: the client must hand the vault
    // file through as text without parsing it.
    server->onPattern("GET", "/api/vaults/{id}", [](const Request& r) {
        return Response{200, ("file of " + r.param("id")).toUtf8(), "application/json", 0, false};
    });
    EXPECT_EQ(runTask(client->downloadVault(SyncTarget{"ab1", "x"})), QStringLiteral("file of ab1"));
}

TEST_F(CloudEndpoints, RegistryAndList) {
    server->on("PUT", "/api/registry", [](const Request&) { return Response::json(403, {}); });
    EXPECT_EQ(failureOf([&] { runTask(client->uploadRegistry("{}")); }),
              "TandrelCloudException: Registry-Upload fehlgeschlagen: Zugriff verweigert.");
    // A 200 reply whose data is null counts as having no registry, which is not an error.
    server->on("GET", "/api/registry", [](const Request&) { return Response::json(200, {{"data", nullptr}}); });
    EXPECT_FALSE(runTask(client->downloadRegistry()).has_value());
    // A failed download reports the plain status in a SyncApiException, while the failed upload
    // above reports a worded reason in a TandrelCloudException.
    server->on("GET", "/api/registry", [](const Request&) { return Response::json(502, {}); });
    EXPECT_EQ(failureOf([&] { runTask(client->downloadRegistry()); }),
              "SyncApiException: Registry-Download fehlgeschlagen (HTTP 502)");
    // A 404 on the list reads as no vaults; the 500 at the end of this test throws.
    server->on("GET", "/api/vaults", [](const Request&) { return Response::empty(404); });
    EXPECT_TRUE(runTask(client->listVaults()).isEmpty());
    server->on("GET", "/api/vaults", [](const Request&) {
        return Response::json(200, {{"vaults", {{{"id", "default"}}, {{"id", "b2"}}}}});
    });
    EXPECT_EQ(runTask(client->listVaults()), QStringList({"default", "b2"}));
    server->on("GET", "/api/vaults", [](const Request&) { return Response::json(500, {}); });
    EXPECT_EQ(failureOf([&] { runTask(client->listVaults()); }),
              "SyncApiException: Vault-Liste konnte nicht geladen werden (HTTP 500)");
}

TEST_F(CloudEndpoints, SharingEndpointsSendTheirRequests) {
    server->onPattern("POST", "/api/vaults/{id}/share",
                      [](const Request&) { return Response::json(201, nlohmann::ordered_json::object()); });
    server->onPattern("POST", "/api/invitations/{id}/reject", [](const Request&) { return Response::json(200, {}); });
    server->onPattern("DELETE", "/api/vaults/{id}/members/{user}",
                      [](const Request&) { return Response::json(200, {}); });
    server->onPattern("DELETE", "/api/vaults/{id}/invitations/{inv}",
                      [](const Request&) { return Response::empty(204); });
    server->on("POST", "/api/vaults/firm", [](const Request&) {
        return Response::json(201, {{"shareKey", "k1"}, {"vaultName", "Firma"}});
    });
    server->on("POST", "/api/invitations/accept", [](const Request&) {
        return Response::json(200, {{"userId", "u1"}});
    });

    // The vault id goes into the path, not into the body, and the role "editor" is added by the
    // client, as no argument carries it. Bodies are compared byte for byte, so the order of the
    // keys counts too.
    runTask(client->shareVault("h", "b@example.org", "v1", "Privat", "w", "iv", "tag"));
    EXPECT_EQ(last().path, "/api/vaults/v1/share");
    EXPECT_EQ(last().body, QByteArray(R"({"email":"b@example.org","role":"editor","wrappedVaultKey":"w",)"
                                      R"("wrappingIv":"iv","wrappingTag":"tag","codeHash":"h","vaultName":"Privat"})"));
    // The kdf object is passed on unchanged as the last key, and the parsed reply comes back to
    // the caller.
    const auto accepted =
        runTask(client->acceptInvitation("h", "i1", {{"algorithm", "argon2id"}}, "k1", "w", "iv", "tag"));
    EXPECT_EQ(accepted.value("userId", ""), "u1");
    EXPECT_EQ(last().body, QByteArray(R"({"invitationId":"i1","shareKey":"k1","codeHash":"h","wrappedVaultKey":"w",)"
                                      R"("wrappingIv":"iv","wrappingTag":"tag","kdf":{"algorithm":"argon2id"}})"));
    runTask(client->rejectInvitation("i/1", "k1"));
    EXPECT_EQ(last().path, "/api/invitations/i%2F1/reject");
    // Left unencoded, the question mark would start a query and the path would name the member "u"
    // instead of "u?2".
    runTask(client->removeVaultMember("v1", "u?2"));
    EXPECT_EQ(last().path, "/api/vaults/v1/members/u%3F2");
    EXPECT_EQ(failureOf([&] { runTask(client->revokeInvitation("v1", "i1")); }),
              "TandrelCloudException: Server-Fehler (Status: 204)");
    EXPECT_EQ(runTask(client->registerFirmVault("Firma", "w", "iv", "tag")).value("shareKey", ""), "k1");
}

TEST_F(CloudEndpoints, ListsAndSharedVaultFiles) {
    // A reply without a list of invitations reads as none pending, in contrast to the shared
    // vaults below.
    server->on("GET", "/api/invitations/pending", [](const Request&) { return Response::json(200, {{"x", 1}}); });
    EXPECT_TRUE(runTask(client->getPendingInvitations()).isEmpty());
    // No list of shared vaults is a format error, never "no shared vaults".
    for (const nlohmann::ordered_json& reply :
         {nlohmann::ordered_json{{"x", 1}}, nlohmann::ordered_json{{"sharedVaults", nullptr}},
          nlohmann::ordered_json{{"sharedVaults", {1, 2}}}}) {
        server->on("GET", "/api/shared-vaults", [reply](const Request&) { return Response::json(200, reply); });
        EXPECT_THROW(runTask(client->getSharedVaults()), FormatException);
    }
    // The innermost braces are a key and its value, the next pair makes them an object and the
    // outer pair a list holding that one object.
    server->on("GET", "/api/shared-vaults", [](const Request&) {
        return Response::json(200, {{"sharedVaults", {{{"shareKey", "k1"}}}}});
    });
    EXPECT_EQ(runTask(client->getSharedVaults()).size(), 1);

    // A 403 on a shared vault has an exception class of its own, so callers can tell withdrawn
    // access from other failures; the registry's 403 gives the general class.
    server->onPattern("GET", "/api/shared-vaults/{key}/meta", [](const Request&) { return Response::json(403, {}); });
    EXPECT_EQ(failureOf([&] { runTask(client->getSharedVaultMeta("k/1")); }),
              "TandrelCloudAccessRevokedException: Zugriff verweigert.");
    EXPECT_EQ(last().path, "/api/shared-vaults/k%2F1/meta");
    server->onPattern("GET", "/api/shared-vaults/{key}", [](const Request&) { return Response::empty(404); });
    EXPECT_FALSE(runTask(client->getSharedVaultData("k1")).has_value());
    server->onPattern("PUT", "/api/shared-vaults/{key}", [](const Request&) { return Response::json(200, {}); });
    runTask(client->putSharedVaultData("k1", "file"));
    EXPECT_EQ(last().body, QByteArray(R"({"data":"file"})"));
}

TEST_F(CloudEndpoints, FeedbackNeedsASessionAnd201) {
    server->on("POST", "/api/feedback", [](const Request&) { return Response::json(201, {}); });
    runTask(client->postFeedback("1.0.0+1", "windows 11", "Gut", "bug"));
    EXPECT_EQ(last().body,
              QByteArray(R"({"type":"bug","text":"Gut","appVersion":"1.0.0+1","deviceInfo":"windows 11"})"));
    // Only the status differs from the accepted call above: 200 instead of 201 is a failure.
    server->on("POST", "/api/feedback", [](const Request&) { return Response::json(200, {}); });
    EXPECT_EQ(failureOf([&] { runTask(client->postFeedback("v", "d", "t", "bug")); }),
              "TandrelCloudException: Server-Fehler (Status: 200)");
    runTask(client->disconnect());
    // Counted after the disconnect, because signing out can itself send a logout request. The
    // equal count at the end then shows that feedback without a session is refused before anything
    // is sent.
    const int before = static_cast<int>(server->requests().size());
    EXPECT_EQ(failureOf([&] { runTask(client->postFeedback("v", "d", "t", "bug")); }),
              "TandrelCloudException: Nicht bei Tandrel Cloud angemeldet.");
    EXPECT_EQ(server->requests().size(), before);
}
