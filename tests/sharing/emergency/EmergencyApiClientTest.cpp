/*
 * Runs the emergency-access client against a test server and checks the reply, path and slot rules
 * behind it. The fixture starts the server and then a client with preferences in memory; tests
 * look at what the client returns and at the requests the server has recorded. The longest one
 * follows vault keys through their split: addContact() sends a contact sealed shares, openShare()
 * opens them from the request body, and combineTwo() rebuilds a key from two of them. Slots depend
 * on the contacts already stored, so the order of enrolment decides which x a contact gets.
 */
#include "app/core/crypto/SecureRandom.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/network/CloudConfig.h"
#include "app/platform/network/PinnedHttpClient.h"
#include "app/sharing/emergency/EmergencyApiClient.h"
#include "app/sharing/emergency/EmergencyExceptions.h"
#include "app/sharing/emergency/EmergencyReplies.h"
#include "app/sharing/emergency/Gf256.h"
#include "app/sharing/emergency/ShareSealing.h"
#include "tests/sharing/emergency/EmergencyStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::emergency;
using lockmere::test::runTask;

namespace {

HttpReply replyOf(int status, const QByteArray& body, const QByteArray& type = "application/json") {
    HttpReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", type}};
    reply.body = body;
    return reply;
}

// Turns the outcome into text, so that passing and failing replies fit in one table. Only
// EmergencyServiceException is caught here; an error field of the wrong type raises
// JsonShapeError, which is tested on its own.
QString failureText(const HttpReply& reply) {
    try {
        checkEmergencyResponse(reply);
    } catch (const EmergencyServiceException& e) {
        return e.message();
    }
    return QStringLiteral("<passed>");
}

// The powers of the generator repeat after 255, so an element with logarithm 25 has its inverse at
// exponent 230: the two add up to 255, which is 1 again. Zero has no logarithm, so `a` must not be
// 0.
std::uint8_t gfInverse(std::uint8_t a) { return gf256::expTable()[255 - gf256::logTable()[a]]; }

// Lagrange interpolation at 0 of two shares (test only: the program never combines shares).
SecureBytes combineTwo(const SecureBytes& a, const SecureBytes& b) {
    // A share is its x followed by a byte for each byte of the secret, so 33 bytes give back 32.
    SecureBytes secret(a.size() - 1);
    const std::uint8_t xa = a[0], xb = b[0];
    // Subtraction is XOR in this field, so the weights at 0 are xb / (xa ^ xb) and xa / (xa ^ xb).
    // For x = 1 and 2 that is 2/3 and 1/3, which XOR to 1. The two shares must have different x,
    // or the divisor would be 0.
    const std::uint8_t la = gf256::mul(xb, gfInverse(static_cast<std::uint8_t>(xa ^ xb)));
    const std::uint8_t lb = gf256::mul(xa, gfInverse(static_cast<std::uint8_t>(xa ^ xb)));
    for (std::size_t j = 0; j + 1 < a.size(); ++j)
        secret[j] = static_cast<std::uint8_t>(gf256::mul(la, a[j + 1]) ^ gf256::mul(lb, b[j + 1]));
    return secret;
}

class EmergencyBackend : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(standIn.start());
        server = standIn.server.get();
        client = std::make_unique<EmergencyApiClient>(nullptr, &preferences);
    }

    void TearDown() override {
        // The client goes before the server it talks to. It was also given a pointer to
        // `preferences`, which is declared before it and so outlives it.
        client.reset();
        standIn.stop();
    }

    static QString tokenOf(const char* name) { return test::EmergencyStandIn::tokenOf(name); }

    // A contact with a key pair on the server (uploaded without an encrypted private key).
    EmergencyKeyPair contact(const char* name) {
        EmergencyKeyPair pair = generateKeyPair();
        runTask(client->putEmergencySettings(tokenOf(name), Json{{"publicKey", json::toStd(pair.publicKey)}}));
        return pair;
    }

    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }

    test::EmergencyStandIn standIn;
    standin::CloudStandIn* server = nullptr;
    MemoryPreferences preferences;
    std::unique_ptr<EmergencyApiClient> client;
};

}  // namespace

TEST(EmergencyReplies, ReplyCheckTable) {
    struct Case {
        int status;
        QByteArray body;
        const char* expected;
    };
    // Status and body have to agree: success must be the JSON value true, so the text "true" or a
    // missing field fails, and a 409 fails in spite of it. The server's own error text is used
    // when there is one; with null the message names the status. A body that is no JSON object,
    // even a valid array, counts as an unreadable answer.
    const Case cases[] = {
        {201, R"({"success":true,"data":{}})", "<passed>"},
        {200, R"({"success":"true"})", "Fehler (200)"},
        {200, R"({"data":{}})", "Fehler (200)"},
        {200, R"({"success":false,"error":"Nicht erlaubt."})", "Nicht erlaubt."},
        {404, R"({"success":false,"error":"Kontakt nicht gefunden."})", "Kontakt nicht gefunden."},
        {409, R"({"success":true})", "Fehler (409)"},  // a refusal that claims success
        {500, R"({"success":false,"error":null})", "Fehler (500)"},
        {502, "<html>Bad Gateway</html>", "Ungueltige Server-Antwort (Status 502)."},
        {200, "[1,2]", "Ungueltige Server-Antwort (Status 200)."},
        {200, "", "Ungueltige Server-Antwort (Status 200)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureText(replyOf(c.status, c.body)), QString::fromUtf8(c.expected)) << c.body.toStdString();
    // An error of the wrong type is not treated like null: the number 7 raises JsonShapeError
    // instead of giving a generic text.
    EXPECT_THROW(checkEmergencyResponse(replyOf(400, R"({"success":false,"error":7})")), JsonShapeError);
}

TEST(EmergencyReplies, PathComponentsStayOneSegment) {
    EXPECT_EQ(encodePathComponent(QStringLiteral("a.b+c@x/y.de")), QStringLiteral("a.b%2Bc%40x%2Fy.de"));
    EXPECT_EQ(encodePathComponent(QStringLiteral("Az09-_.!~*'()")), QStringLiteral("Az09-_.!~*'()"));
    // Letters outside ASCII are encoded byte by byte from UTF-8, ö as C3 B6, and a blank becomes
    // %20, not +.
    EXPECT_EQ(encodePathComponent(QStringLiteral("jörg ?#")), QStringLiteral("j%C3%B6rg%20%3F%23"));
}

TEST(EmergencyReplies, ShareSlotTable) {
    using Held = QList<std::optional<int>>;
    struct Case {
        Held held;
        int n;
        std::optional<int> expected;
    };
    // Known x between 1 and n take their slots first, a repeated one once. Contacts with no usable
    // x then take the smallest free slots, and the answer is the smallest one left, or none. For
    // {7} and n = 3 the 7 counts as unknown and takes 1, so the new contact gets 2.
    const Case cases[] = {
        {{}, 3, 1},
        {{std::nullopt, std::nullopt}, 3, 3},  // 3 contacts, 1 revoked (not listed): the count rule
        {{std::nullopt, std::nullopt, std::nullopt}, 3, std::nullopt},
        {{1, 3}, 3, 2},             // the x of a revoked contact is handed out again
        {{3, std::nullopt}, 3, 2},  // an unknown x is taken as the smallest free one (1)
        {{2, 2}, 3, 1},             // a duplicate does not take two slots
        {{1, 2, 3}, 3, std::nullopt},
        {{7}, 3, 2},  // out of range: counted as an unknown x
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseShareX(c.held, c.n), c.expected);
}

TEST_F(EmergencyBackend, KeyPairIsSetUpOnceAndThenChecked) {
    const QString password = QStringLiteral("Master-Passwort 1");
    // The first call finds no key on the server, so it makes a pair, uploads it and keeps the
    // public key in the preferences.
    const QString publicKey = runTask(client->ensureKeyPair(tokenOf("anna"), password));
    EXPECT_EQ(count("PUT", "/api/emergency/settings"), 1);
    EXPECT_EQ(preferences.string(QStringLiteral("lockmere_emergency_public_key_v1")), publicKey);

    EXPECT_EQ(runTask(client->ensureKeyPair(tokenOf("anna"), password)), publicKey);
    EXPECT_EQ(count("PUT", "/api/emergency/settings"), 1);

    try {
        runTask(client->ensureKeyPair(tokenOf("anna"), QStringLiteral("falsch")));
        ADD_FAILURE();
    } catch (const EmergencyKeypairException& e) {
        EXPECT_EQ(e.kind(), EmergencyKeypairError::wrongMasterPassword);
        EXPECT_EQ(e.message(), QStringLiteral("Gespeicherter Emergency-Key laesst sich nicht entsperren. Bitte "
                                              "Master-Passwort pruefen."));
    }

    // A stored blob whose data holds a character outside the alphabet.
    EmergencySettings settings = runTask(client->getEmergencySettings(tokenOf("anna")));
    ASSERT_TRUE(settings.encryptedPrivateKey);
    // The password is right this time, so the damage to the stored text has to be told from a
    // wrong password by the kind of the exception.
    settings.encryptedPrivateKey->data[0] = QLatin1Char('#');
    runTask(client->putEmergencySettings(
        tokenOf("anna"),
        Json{{"publicKey", json::toStd(publicKey)}, {"encryptedPrivateKey", settings.encryptedPrivateKey->toJson()}}));
    try {
        runTask(client->ensureKeyPair(tokenOf("anna"), password));
        ADD_FAILURE();
    } catch (const EmergencyKeypairException& e) {
        EXPECT_EQ(e.kind(), EmergencyKeypairError::localBlobCorrupt);
    }

    EXPECT_EQ(runTask(client->resetKeypair(tokenOf("anna"))), 0);
    // A reset has to clear both places, the preferences and the server, or the two would disagree
    // about the key.
    EXPECT_FALSE(preferences.contains(QStringLiteral("lockmere_emergency_public_key_v1")));
    EXPECT_FALSE(runTask(client->getEmergencySettings(tokenOf("anna"))).publicKey);
}

TEST_F(EmergencyBackend, SettingsAndWaitHours) {
    const EmergencySettings fresh = runTask(client->getEmergencySettings(tokenOf("anna")));
    EXPECT_FALSE(fresh.publicKey);
    EXPECT_FALSE(fresh.encryptedPrivateKey);
    EXPECT_EQ(fresh.waitHours, 48);

    // 23 and 169 lie just outside the accepted 24 to 168 hours. The client refuses them itself, as
    // the PUT count of 0 shows.
    for (int refused : {23, 169})
        EXPECT_THROW(runTask(client->setWaitHours(tokenOf("anna"), refused)), std::invalid_argument);
    EXPECT_EQ(count("PUT", "/api/emergency/settings"), 0);
    for (int accepted : {24, 168}) {
        runTask(client->setWaitHours(tokenOf("anna"), accepted));
        EXPECT_EQ(runTask(client->getEmergencySettings(tokenOf("anna"))).waitHours, accepted);
    }

    try {
        runTask(client->listContacts(QStringLiteral("abgelaufen")));
        ADD_FAILURE();
    } catch (const EmergencyServiceException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sitzung abgelaufen. Bitte erneut anmelden."));
    }
}

TEST_F(EmergencyBackend, ContactPublicKeyPathIsEncodedAndMissingKeyIsNone) {
    EXPECT_FALSE(runTask(client->getContactPublicKey(tokenOf("anna"), QStringLiteral("bert@example.org"))));
    const EmergencyKeyPair bert = contact("bert");
    EXPECT_EQ(runTask(client->getContactPublicKey(tokenOf("anna"), QStringLiteral("bert@example.org"))),
              bert.publicKey);
    EXPECT_THROW(runTask(client->getContactPublicKey(tokenOf("anna"), QStringLiteral("x+y/z@example.org"))),
                 EmergencyServiceException);
    // The call failed, but the server has recorded the request, so the encoded path can still be
    // checked.
    EXPECT_EQ(server->requests().last().path, QByteArray("/api/emergency/public-key/x%2By%2Fz%40example.org"));
}

// Contacts enrolled one after the other get distinct slots on the owner's polynomials: any
// two of them rebuild every vault key, and a revoked contact's slot is handed out again.
TEST_F(EmergencyBackend, EnrolledContactsHoldSharesThatCombine) {
    EmergencyKeyPair owner = generateKeyPair();
    runTask(client->putEmergencySettings(tokenOf("anna"), Json{{"publicKey", json::toStd(owner.publicKey)}}));
    EmergencyApiClient::VaultKeys vaults;
    // The order of this list is the one the bodies are checked against. The current vault sits in
    // the middle, so leaving it out has to close the gap.
    vaults.emplace_back(QStringLiteral("v-main"), secureRandom().bytes(32));
    vaults.emplace_back(QStringLiteral("v-work"), secureRandom().bytes(32));
    vaults.emplace_back(QStringLiteral("v-home"), secureRandom().bytes(32));

    struct Enrolled {
        EmergencyKeyPair keys;
        Json body;
    };
    std::vector<Enrolled> enrolled;
    auto enrol = [&](const char* name) {
        EmergencyKeyPair keys = contact(name);
        const QString email = QString::fromLatin1(name) + QStringLiteral("@example.org");
        // There are 3 slots and a threshold of 2. The key of the current vault is passed by itself
        // and becomes encryptedShare; the others go into vaultShares.
        runTask(client->addContact(vaults, tokenOf("anna"), email, keys.publicKey, 3, owner, QStringLiteral("v-work"),
                                   vaults[1].second, 2));
        const Json body = json::parseObject(server->requests().last().body.toStdString());
        enrolled.push_back({std::move(keys), body});
    };
    enrol("bert");
    enrol("carla");
    enrol("dora");

    const Json& first = enrolled[0].body;
    std::vector<std::string> keys;
    for (auto it = first.begin(); it != first.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"contactEmail", "encryptedShare", "threshold", "n", "vaultShares"}));
    ASSERT_EQ(first["vaultShares"].size(), 2u);
    EXPECT_EQ(first["vaultShares"][0]["vaultId"], "v-main");  // registry order, never the current vault
    EXPECT_EQ(first["vaultShares"][1]["vaultId"], "v-home");

    // Each contact opens its shares with the sender's key from the envelope.
    auto shareOf = [&](const Enrolled& who, const std::string& envelope) {
        return openShare(QString::fromStdString(envelope), who.keys, owner.publicKey);
    };
    std::vector<SecureBytes> work, main;
    for (const Enrolled& who : enrolled) {
        work.push_back(shareOf(who, who.body["encryptedShare"]));
        main.push_back(shareOf(who, who.body["vaultShares"][0]["encryptedShare"]));
    }
    // Byte 0 of a share is its x. Enrolled one after the other, the three contacts get 1, 2 and 3.
    EXPECT_EQ((std::vector<int>{work[0][0], work[1][0], work[2][0]}), (std::vector<int>{1, 2, 3}));
    // With a threshold of 2 any pair has to do, so all three pairs are tried, for the current
    // vault and for one from vaultShares.
    for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 2}}) {
        EXPECT_TRUE(combineTwo(work[a], work[b]).equals(vaults[1].second));
        EXPECT_TRUE(combineTwo(main[a], main[b]).equals(vaults[0].second));
    }

    // All three slots taken: refused before anything is sent.
    const int posts = count("POST", "/api/emergency/contacts");
    const EmergencyKeyPair emilKeys = contact("emil");
    try {
        runTask(client->addContact(vaults, tokenOf("anna"), QStringLiteral("emil@example.org"), emilKeys.publicKey, 3,
                                   owner, QStringLiteral("v-work"), vaults[1].second, 2));
        ADD_FAILURE();
    } catch (const EmergencyServiceException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Alle Share-Slots sind bereits vergeben."));
    }
    EXPECT_EQ(count("POST", "/api/emergency/contacts"), posts);

    // Carla (x = 2) is removed; the next contact gets her x, not a duplicate of Dora's 3.
    const QList<Json> contacts = runTask(client->listContacts(tokenOf("anna")));
    runTask(client->deleteContact(tokenOf("anna"), json::requireString(contacts[1], "id")));
    runTask(client->addContact(vaults, tokenOf("anna"), QStringLiteral("emil@example.org"), emilKeys.publicKey, 3,
                               owner, QStringLiteral("v-work"), vaults[1].second, 2));
    const Json emilBody = json::parseObject(server->requests().last().body.toStdString());
    const SecureBytes emilShare =
        openShare(QString::fromStdString(emilBody["encryptedShare"]), emilKeys, owner.publicKey);
    EXPECT_EQ(emilShare[0], 2);
    // Emil's share was made later than Dora's, yet the two combine, so the new share lies on the
    // same polynomial as the old ones.
    EXPECT_TRUE(combineTwo(emilShare, work[2]).equals(vaults[1].second));

    // The contact sees the invitation.
    EmergencyApiClient emil(nullptr, nullptr);
    const QList<Json> invitations = runTask(emil.listInvitations(tokenOf("emil")));
    ASSERT_EQ(invitations.size(), 1);
    EXPECT_EQ(json::requireString(invitations[0], "ownerEmail"), QStringLiteral("anna@example.org"));
    EXPECT_EQ(json::requireInt(invitations[0], "threshold"), 2);
}

TEST_F(EmergencyBackend, SingleVaultBodyHasNoVaultShares) {
    EmergencyKeyPair owner = generateKeyPair();
    const EmergencyKeyPair bert = contact("bert");
    EmergencyApiClient::VaultKeys vaults;
    vaults.emplace_back(QStringLiteral("v-main"), secureRandom().bytes(32));
    // The single vault is also the current one, so nothing is left for vaultShares and the field
    // is absent rather than an empty list.
    runTask(client->addContact(vaults, tokenOf("anna"), QStringLiteral("bert@example.org"), bert.publicKey, 2, owner,
                               QStringLiteral("v-main"), vaults[0].second, 1));
    const Json body = json::parseObject(server->requests().last().body.toStdString());
    EXPECT_FALSE(body.contains("vaultShares"));
    // M = 1: the share is the vault key itself behind its x.
    const SecureBytes share = openShare(QString::fromStdString(body["encryptedShare"]), bert, owner.publicKey);
    // With a threshold of 1 the polynomial is a constant, so its value is the secret at every x.
    // The comparison starts at byte 1 to skip the x.
    EXPECT_TRUE(std::equal(vaults[0].second.begin(), vaults[0].second.end(), share.begin() + 1));
}

TEST_F(EmergencyBackend, TransportFailuresBecomeNetworkErrors) {
    // Taken while the server is up and put back after the close, so the offline client still aims
    // at its old address.
    CloudConfig config = CloudConfig::current();
    server->close();  // nothing listens on the port any more
    Environment::current().cloud = config;
    EmergencyApiClient offline(nullptr, nullptr);
    try {
        runTask(offline.listContacts(tokenOf("anna")));
        ADD_FAILURE();
    } catch (const EmergencyNetworkException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Keine Verbindung zum Server. Bitte Internet pruefen."));
    }
    // A closed client fails with another text than an unreachable server, though the exception
    // type is the same.
    offline.close();
    try {
        runTask(offline.listContacts(tokenOf("anna")));
        ADD_FAILURE();
    } catch (const EmergencyNetworkException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Verbindung zum Server fehlgeschlagen."));
    }
}

// Both subclasses are EmergencyServiceExceptions: a handler of the base catches them with their
// own text form and kind.
TEST(EmergencyExceptions, CaughtByTheBaseWithTheirOwnTextFormAndKind) {
    struct Case {
        std::exception_ptr thrown;
        QString textForm;
        ErrorKind kind;
    };
    // An exception_ptr keeps the real type of the exception, so one table can hold all three
    // classes.
    const Case cases[] = {
        {std::make_exception_ptr(EmergencyServiceException(QStringLiteral("m"))), "EmergencyServiceException: m",
         ErrorKind::unknown},
        {std::make_exception_ptr(EmergencyNetworkException(QStringLiteral("m"))), "EmergencyNetworkException: m",
         ErrorKind::network},
        {std::make_exception_ptr(
             EmergencyKeypairException(QStringLiteral("m"), EmergencyKeypairError::localBlobCorrupt)),
         "EmergencyKeypairException(localBlobCorrupt): m", ErrorKind::corrupt},
        {std::make_exception_ptr(
             EmergencyKeypairException(QStringLiteral("m"), EmergencyKeypairError::wrongMasterPassword)),
         "EmergencyKeypairException(wrongMasterPassword): m", ErrorKind::wrongPassword},
    };
    for (const Case& c : cases) {
        try {
            std::rethrow_exception(c.thrown);
        } catch (const EmergencyServiceException& e) {
            // Caught by reference, so the derived class still answers; a catch by value would cut
            // it down to the base.
            EXPECT_EQ(e.toString(), c.textForm);
            EXPECT_EQ(e.errorKind(), c.kind) << c.textForm.toStdString();
        } catch (...) {
            ADD_FAILURE() << "not caught as EmergencyServiceException: " << c.textForm.toStdString();
        }
    }
    EXPECT_EQ(enumText(EmergencyKeypairError::localBlobCorrupt), "EmergencyKeypairError.localBlobCorrupt");
    EXPECT_EQ(enumFromName<EmergencyKeypairError>(std::string_view("wrongMasterPassword")),
              EmergencyKeypairError::wrongMasterPassword);
}
