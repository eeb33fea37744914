// The bridge's unlock actions and their lockout, through real WebSocket connections, against a
// scripted vault whose password check takes a few turns of the event loop (so that attempts
// could overlap if nothing kept them apart) and an in-memory protected store.

#include "app/core/biometric/BiometricKeyService.h"
#include "app/integration/bridge/BridgeLockout.h"
#include "app/integration/bridge/BridgeUnlockActions.h"
#include "app/integration/bridge/BridgeUnlockVault.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/platform/fakes/ScriptedUserVerification.h"
#include "tests/integration/bridge/BridgeTestSupport.h"

#include <QTimer>

#include <qcorotimer.h>

#include <algorithm>

using namespace lockmere;
using namespace lockmere::test;

namespace {

SecureBytes key(char fill) { return SecureBytes::fromUtf8(std::string(32, fill)); }

class ScriptedUnlockVault : public BridgeUnlockVault {
public:
    QCoro::Task<void> unlockWithPassword(QString password) override {
        tried << password;
        ++running;
        maxRunning = std::max(maxRunning, running);
        // Stands in for the key derivation: other requests get their turn meanwhile.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(2);
        co_await pause;
        --running;
        if (password != QStringLiteral("richtig"))
            throw std::runtime_error("Falsches Master-Passwort");
        opened = true;
    }
    QCoro::Task<void> openWithKey(const SecureBytes& stored) override {
        openedWith << QString::fromLatin1(stored.chars(), static_cast<qsizetype>(stored.size())).left(1);
        if (!stored.equals(key('a')) && !stored.equals(key('b')) && !stored.equals(key('d')))
            throw std::runtime_error("key does not open the vault");
        opened = true;
        co_return;
    }
    QCoro::Task<void> unlockWithStoredKeys(const VaultKeyMap& keys) override {
        storedKeyIds.clear();
        for (const auto& [id, value] : keys)
            storedKeyIds << id;
        co_return;
    }
    std::optional<QString> currentVaultId() const override { return currentId; }

    QStringList tried;
    QStringList openedWith;
    QStringList storedKeyIds;
    std::optional<QString> currentId = QStringLiteral("A");
    bool opened = false;
    int running = 0;
    int maxRunning = 0;
};

Json password(const QString& text) {
    Json p = Json::object();
    p["password"] = json::toStd(text);
    return p;
}

QString wrong(const QString& id, int attemptsLeft) {
    return QStringLiteral(
               R"({"id":"%1","success":true,"data":{"success":false,"error":"Falsches Passwort","attemptsLeft":%2}})")
        .arg(id)
        .arg(attemptsLeft);
}

QString lockedOut(const QString& id, qint64 seconds) {
    return QStringLiteral(R"({"id":"%1","success":true,"data":{"success":false,"error":"Zu viele Fehlversuche. )"
                          R"(Gesperrt fuer %2 Sekunden.","lockedOut":true,"retryAfterSeconds":%2}})")
        .arg(id)
        .arg(seconds);
}

const QString kUnlocked = QStringLiteral(R"({"id":"r","success":true,"data":{"success":true}})");
const QString kBiometricFailed =
    QStringLiteral(R"({"id":"r","success":true,"data":{"success":false,"error":"Biometrie fehlgeschlagen"}})");

}  // namespace

class BridgeUnlock : public BridgeTest {
protected:
    void SetUp() override {
        store = std::make_shared<MemoryProtectedStore>();
        Environment::current().protectedStore = store;
        verification = std::make_shared<ScriptedUserVerification>();
        Environment::current().userVerification = verification;
        BridgeTest::SetUp();
        restart();
    }
    // A new handler that loads the stored lockout, as a new start of the program would.
    void restart() {
        unlockVault = std::make_shared<ScriptedUnlockVault>();
        actions = std::make_shared<BridgeUnlockActions>(unlockVault, &biometric, [this]() -> QCoro::Task<void> {
            raised.append(verification->prompts.size());
            co_return;
        });
        runTask(actions->loadLockoutState());
        bridge->setUnlockHandler(actions);
    }
    QString unlock(BridgeClient& client, const QString& text, const QString& id = QStringLiteral("r")) {
        return client.ask(request("unlock", password(text), id));
    }
    std::optional<QString> stored(const QString& key) const {
        auto it = store->values.find(key);
        return it == store->values.end() ? std::nullopt : std::optional<QString>(*it);
    }
    QString isoLocal(qint64 ms) const { return QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODateWithMs); }

    std::shared_ptr<MemoryProtectedStore> store;
    std::shared_ptr<ScriptedUserVerification> verification;
    BiometricKeyService biometric;
    std::shared_ptr<ScriptedUnlockVault> unlockVault;
    std::shared_ptr<BridgeUnlockActions> actions;
    QList<qsizetype> raised;  // prompts shown when the window was raised
};

TEST(BridgeLockoutRule, LengthAndAttemptsLeftForTheFirst25Failures) {
    for (qint64 n = 1; n <= 25; ++n) {
        SCOPED_TRACE(n);
        const qint64 seconds = n < 5 ? 0 : n < 10 ? 30 : n < 15 ? 60 : n < 20 ? 120 : n < 25 ? 240 : 480;
        EXPECT_EQ(BridgeLockout::lockoutDurationMs(n), seconds * 1000);
        EXPECT_EQ(BridgeLockout::attemptsLeft(n), n % 5 == 0 ? 0 : 5 - n % 5);
    }
}

TEST(BridgeLockoutRule, ClampedToOneDay) {
    constexpr qint64 day = 24LL * 3600 * 1000;
    // 30 s × 2^11 = 61,440 s still fits below a day; the next doubling does not.
    EXPECT_EQ(BridgeLockout::lockoutDurationMs(60), 61'440'000);
    EXPECT_EQ(BridgeLockout::lockoutDurationMs(64), 61'440'000);
    for (qint64 n : {65LL, 190LL, 1000LL, 1'000'000LL, std::numeric_limits<qint64>::max()})
        EXPECT_EQ(BridgeLockout::lockoutDurationMs(n), day) << n;
}

TEST_F(BridgeUnlock, FiveFailuresLockForThirtySecondsWithoutTryingThePassword) {
    auto client = connectClient();
    for (int left : {4, 3, 2, 1})
        EXPECT_EQ(unlock(*client, "falsch"), wrong("r", left));
    EXPECT_FALSE(actions->lockout().lockoutUntilMs());
    EXPECT_EQ(stored(BridgeLockout::failedAttemptsKey()), "4");
    EXPECT_FALSE(stored(BridgeLockout::lockoutUntilKey()));

    EXPECT_EQ(unlock(*client, "falsch"), wrong("r", 0));
    EXPECT_EQ(stored(BridgeLockout::failedAttemptsKey()), "5");
    EXPECT_EQ(stored(BridgeLockout::lockoutUntilKey()), isoLocal(nowMs + 30'000));

    // During the lockout even the right password is not tried.
    nowMs += 500;
    EXPECT_EQ(unlock(*client, "richtig"), lockedOut("r", 29));
    nowMs += 29'000;
    EXPECT_EQ(unlock(*client, "richtig"), lockedOut("r", 0));
    EXPECT_EQ(unlockVault->tried.size(), 5);
    EXPECT_FALSE(unlockVault->opened);

    // After it, the sixth failure locks again for 30 s and reports 4 attempts left.
    nowMs += 500;
    EXPECT_EQ(unlock(*client, "falsch"), wrong("r", 4));
    EXPECT_EQ(stored(BridgeLockout::lockoutUntilKey()), isoLocal(nowMs + 30'000));
    for (int left : {3, 2, 1, 0}) {
        nowMs += 30'000;
        EXPECT_EQ(unlock(*client, "falsch"), wrong("r", left));
    }
    EXPECT_EQ(actions->lockout().lockoutUntilMs(), nowMs + 60'000);

    // A right password outside a lockout resets the count and deletes both keys.
    nowMs += 60'000;
    EXPECT_EQ(unlock(*client, "richtig"), kUnlocked);
    EXPECT_EQ(actions->lockout().failedAttempts(), 0);
    EXPECT_TRUE(store->values.isEmpty());
}

TEST_F(BridgeUnlock, AMissingPasswordIsNoAttempt) {
    auto client = connectClient();
    EXPECT_EQ(client->ask(request("unlock", Json::object())), R"({"id":"r","success":false,"error":"Passwort fehlt"})");
    EXPECT_EQ(unlock(*client, ""), R"({"id":"r","success":false,"error":"Passwort fehlt"})");
    Json number = Json::object();
    number["password"] = 1234;
    EXPECT_EQ(client->ask(request("unlock", number)), R"({"id":"r","success":false,"error":"Interner Fehler"})");
    EXPECT_EQ(actions->lockout().failedAttempts(), 0);
    EXPECT_TRUE(unlockVault->tried.isEmpty());
}

// Twenty wrong passwords sent at once, over four connections: they are tried one after the
// other, the fifth starts the lockout, and the fifteen still waiting are refused untried
// instead of each running its own key derivation.
TEST_F(BridgeUnlock, ABurstIsTriedOneAtATimeAndStopsAtTheLockout) {
    std::vector<std::unique_ptr<BridgeClient>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(connectClient());
    for (int i = 0; i < 20; ++i)
        clients[i % 4]->sendText(request("unlock", password(QStringLiteral("falsch%1").arg(i)), QString::number(i)));
    ASSERT_TRUE(waitUntil([&] {
        qsizetype replies = 0;
        for (const auto& client : clients)
            replies += client->replies.size();
        return replies == 20;
    }));
    EXPECT_EQ(unlockVault->maxRunning, 1);
    EXPECT_EQ(unlockVault->tried.size(), 5);
    EXPECT_EQ(actions->lockout().failedAttempts(), 5);
    QStringList answers;
    for (const auto& client : clients)
        answers << client->replies;
    int wrongAnswers = 0;
    int refused = 0;
    for (const QString& answer : answers) {
        const Json data = json::parse(answer)["data"];
        if (data.contains("lockedOut")) {
            ++refused;
            EXPECT_EQ(data["retryAfterSeconds"], 30) << answer.toStdString();
        } else {
            ++wrongAnswers;
        }
    }
    EXPECT_EQ(wrongAnswers, 5);
    EXPECT_EQ(refused, 15);
}

TEST_F(BridgeUnlock, ARestartKeepsTheLockoutUntilItsEndAndTheCountAfterIt) {
    auto client = connectClient();
    for (int i = 0; i < 5; ++i)
        unlock(*client, "falsch");

    // During the lockout.
    nowMs += 10'000;
    restart();
    EXPECT_EQ(actions->lockout().failedAttempts(), 5);
    EXPECT_EQ(unlock(*client, "richtig"), lockedOut("r", 20));

    // After its end: the count stays, the stored end is deleted.
    nowMs += 20'000;
    restart();
    EXPECT_EQ(actions->lockout().failedAttempts(), 5);
    EXPECT_FALSE(actions->lockout().lockoutUntilMs());
    EXPECT_FALSE(stored(BridgeLockout::lockoutUntilKey()));
    EXPECT_EQ(unlock(*client, "falsch"), wrong("r", 4));
}

TEST_F(BridgeUnlock, StoredStateThatLoadsNothingOrIsCut) {
    struct Case {
        const char* count;
        std::optional<qint64> untilFromNowMs;
        qint64 attempts;
        std::optional<qint64> lockoutMs;
    };
    constexpr qint64 day = 24LL * 3600 * 1000;
    const Case cases[] = {
        {"0", 60'000, 0, std::nullopt},
        {"abc", 60'000, 0, std::nullopt},
        {"-3", 60'000, 0, std::nullopt},
        {"99999999999999999999999", 60'000, 0, std::nullopt},
        {"7", std::nullopt, 7, std::nullopt},
        {"7", 60'000, 7, 60'000},
        // An end further ahead than any lockout lasts (a clock set back, an edited store).
        {"12", 400 * day, 12, day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        store->values.clear();
        store->values[BridgeLockout::failedAttemptsKey()] = c.count;
        if (c.untilFromNowMs)
            store->values[BridgeLockout::lockoutUntilKey()] = isoLocal(nowMs + *c.untilFromNowMs);
        BridgeLockout lockout;
        runTask(lockout.load());
        EXPECT_EQ(lockout.failedAttempts(), c.attempts);
        EXPECT_EQ(lockout.lockoutUntilMs(), c.lockoutMs ? std::optional<qint64>(nowMs + *c.lockoutMs) : std::nullopt);
    }
    // An unreadable store loads nothing and does not fail.
    store->failWith = QStringLiteral("keyring locked");
    BridgeLockout lockout;
    runTask(lockout.load());
    EXPECT_EQ(lockout.failedAttempts(), 0);
}

TEST_F(BridgeUnlock, ASuccessLetsThisConnectionAndLaterOnesRead) {
    auto client = connectClient();
    auto stranger = connectClient();
    const QString read = request("getEntriesForDomain", [] {
        Json p = Json::object();
        p["domain"] = "example.com";
        return p;
    }());
    EXPECT_EQ(unlock(*client, "richtig"), kUnlocked);
    EXPECT_EQ(client->ask(read), R"({"id":"r","success":true,"data":{"entries":[]}})");
    EXPECT_EQ(stranger->ask(read), R"({"id":"r","success":false,"error":"Verbindung erfordert erneute Entsperrung"})");
    advanceSeconds(300);
    auto later = connectClient();
    EXPECT_EQ(later->ask(read), R"({"id":"r","success":true,"data":{"entries":[]}})");
}

TEST_F(BridgeUnlock, BiometricWithStoredKeys) {
    store->values[BiometricKeyService::enabledEntry()] = "true";
    store->values[BiometricKeyService::keysEntry()] =
        QStringLiteral(R"({"B":"%1","A":"%2"})")
            .arg(QString::fromLatin1(key('b').toBase64()), QString::fromLatin1(key('a').toBase64()));
    struct Case {
        std::optional<QString> current;
        const char* openedWith;
    };
    // The current vault's key; without a current record the key under "default", else the first.
    for (const Case& c : {Case{QStringLiteral("B"), "b"}, Case{QStringLiteral("A"), "a"}, Case{std::nullopt, "a"}}) {
        SCOPED_TRACE(c.openedWith);
        unlockVault->openedWith.clear();
        unlockVault->currentId = c.current;
        verification->script = {VerificationResult::passed()};
        auto client = connectClient();
        EXPECT_EQ(client->ask(request("unlockBiometric")), kUnlocked);
        EXPECT_EQ(unlockVault->openedWith, QStringList{c.openedWith});
        EXPECT_EQ(unlockVault->storedKeyIds, (QStringList{"A", "B"}));
    }
    // The window came to the front before each prompt.
    EXPECT_EQ(raised, (QList<qsizetype>{0, 1, 2}));
    EXPECT_EQ(actions->lockout().failedAttempts(), 0);
}

TEST_F(BridgeUnlock, BiometricFailuresAndTheSingleStoredKey) {
    auto client = connectClient();
    // Switched off: no prompt at all.
    EXPECT_EQ(client->ask(request("unlockBiometric")), kBiometricFailed);
    EXPECT_TRUE(verification->prompts.isEmpty());

    // Cancelling the first prompt brings a second one; cancelling that too fails.
    store->values[BiometricKeyService::enabledEntry()] = "true";
    store->values[BiometricKeyService::legacyKeyEntry()] = QString::fromLatin1(key('d').toBase64());
    verification->script = {VerificationResult::cancelled(), VerificationResult::cancelled()};
    EXPECT_EQ(client->ask(request("unlockBiometric")), kBiometricFailed);
    EXPECT_EQ(verification->prompts.size(), 2);

    // The second prompt passed: the single stored key opens the vault.
    verification->script = {VerificationResult::cancelled(), VerificationResult::passed()};
    EXPECT_EQ(client->ask(request("unlockBiometric")), kUnlocked);
    EXPECT_EQ(unlockVault->openedWith, QStringList{"d"});

    // A key that does not open the vault, and a prompt that fails on the platform.
    store->values[BiometricKeyService::legacyKeyEntry()] = QString::fromLatin1(key('x').toBase64());
    verification->script = {VerificationResult::passed()};
    EXPECT_EQ(client->ask(request("unlockBiometric")), kBiometricFailed);
    verification->script = {VerificationResult::failed(QStringLiteral("NotAvailable"))};
    EXPECT_EQ(client->ask(request("unlockBiometric")), kBiometricFailed);

    // Biometric failures are not counted and not held back by a password lockout.
    for (int i = 0; i < 5; ++i)
        unlock(*client, "falsch");
    EXPECT_EQ(actions->lockout().failedAttempts(), 5);
    store->values[BiometricKeyService::legacyKeyEntry()] = QString::fromLatin1(key('d').toBase64());
    verification->script = {VerificationResult::passed()};
    EXPECT_EQ(client->ask(request("unlockBiometric")), kUnlocked);
    EXPECT_EQ(actions->lockout().failedAttempts(), 5);
}

TEST_F(BridgeUnlock, WithoutABiometricServiceTheActionIsNotAvailable) {
    bridge->setUnlockHandler(std::make_shared<BridgeUnlockActions>(unlockVault, nullptr));
    auto client = connectClient();
    EXPECT_EQ(client->ask(request("unlockBiometric")),
              R"({"id":"r","success":false,"error":"Biometrie nicht verfuegbar"})");
}
