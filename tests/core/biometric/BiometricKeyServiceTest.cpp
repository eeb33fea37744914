/*
 * Runs the biometric key service against a store held in memory, a scripted user prompt and a
 * clock the test sets by hand. The fixture puts all three into the current Environment, and the
 * tests then seed store entries, call the service and compare what it returned with the entries,
 * prompts and log left behind. Three entries matter: the map of keys per vault, the older single
 * key and the enabled flag. Keys are 32 equal bytes, so one number is enough to name a key in an
 * expected value. The later tests follow a proof from issue through use to expiry.
 */
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"
#include "app/platform/fakes/ScriptedUserVerification.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lockmere;
using test::runTask;

namespace {

// Protected store that logs every call and can fail reads or writes of one entry.
class LoggingStore final : public ProtectedStore {
public:
    // The call is logged before it can fail, so a refused read still shows up in the log.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        log << "read " + key;
        if (key == failReadOf)
            throw std::runtime_error("read failed");
        // An absent entry gives nullopt while a stored empty text gives an empty string; the tests
        // treat the two differently.
        auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        log << "write " + key;
        // Throws before the assignment below, so a failed write leaves the earlier value in place.
        if (key == failWriteOf)
            throw std::runtime_error("write failed");
        values[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        log << "remove " + key;
        values.remove(key);
        co_return;
    }

    QMap<QString, QString> values;
    // Calls in the order they arrived, as "read", "write" or "remove" plus the entry name. Tests
    // compare the whole list, so an extra call fails them too.
    QStringList log;
    QString failReadOf;
    QString failWriteOf;
};

const QString keysEntry = QStringLiteral("lockmere_biometric_keys");
const QString legacyEntry = QStringLiteral("lockmere_biometric_key");
const QString enabledEntry = QStringLiteral("lockmere_biometric_enabled");

// Builds a 32-byte key with the same value in every byte, which lets summary() name it by its
// first byte.
SecureBytes keyOf(unsigned char fill) {
    SecureBytes key(32);
    for (auto& b : key)
        b = fill;
    return key;
}

QString base64Of(unsigned char fill) { return QString::fromLatin1(keyOf(fill).toBase64()); }

// Builds the stored form of the key map: a JSON object from vault id to base64 text. The compact
// form is the same for equal entries, so tests can compare it as text.
QString mapText(std::initializer_list<std::pair<const char*, unsigned char>> entries) {
    QJsonObject object;
    for (const auto& [id, fill] : entries)
        object.insert(QString::fromUtf8(id), base64Of(fill));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// vault id -> first byte of the stored key, for a compact comparison of whole maps.
std::map<QString, int> summary(const BiometricKeyService::KeyMap& keys) {
    std::map<QString, int> out;
    // A key counts as its fill byte only if it has 32 bytes and all are equal; otherwise it
    // becomes -1. A key of 0x11 bytes gives 17, one cut to 31 bytes gives -1. The size test comes
    // first, so key[0] is not read from an empty key.
    for (const auto& [id, key] : keys)
        out[id] = key.size() == 32 && key.equals(keyOf(key[0])) ? key[0] : -1;
    return out;
}

// Reads the map back from the stored text without using the service. Text that is not a JSON
// object gives an empty map, and a key of the wrong length shows up as -1, so either one fails
// against the expected map.
std::map<QString, int> storedSummary(const QString& text) {
    BiometricKeyService::KeyMap keys;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.emplace(it.key(), SecureBytes::fromByteArray(QByteArray::fromBase64(it.value().toString().toLatin1())));
    return summary(keys);
}

class BiometricKeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Environment::current().protectedStore = store;
        Environment::current().userVerification = verification;
        // The answer for prompts that have no scripted result left. Tests that need a cancel or an
        // error put it into script or change this value.
        verification->otherwise = VerificationResult::passed();
        // The clock reads the fixture's nowMs at each call, so a test moves time forward or back
        // by assigning to it, without waiting.
        Environment::current().clock = [this] { return nowMs; };
    }

    // Runs the task and returns the message of its BiometricException. If none is thrown it
    // returns a marker that no expected message equals, so a missing error fails the comparison.
    // Other exception types pass through and fail the test.
    template <typename T>
    QString biometricError(QCoro::Task<T>&& task) {
        try {
            runTask(std::move(task));
        } catch (const BiometricException& e) {
            return e.message();
        }
        return QStringLiteral("<no BiometricException>");
    }

    std::shared_ptr<LoggingStore> store = std::make_shared<LoggingStore>();
    std::shared_ptr<ScriptedUserVerification> verification = std::make_shared<ScriptedUserVerification>();
    qint64 nowMs = 1'700'000'000'000;
    // Built as a member, so before SetUp puts the fakes into the Environment. Each test gets a new
    // fixture and with it a service that holds no proof yet.
    BiometricKeyService service;
};

TEST_F(BiometricKeyServiceTest, OnlyExactlyTrueCountsAsEnabled) {
    const struct {
        std::optional<QString> stored;
        bool enabled;
    } cases[] = {{"true", true},   {"True", false},  {"TRUE", false}, {"1", false},
                 {"true ", false}, {"false", false}, {"", false},     {std::nullopt, false}};
    // The key map is present in every case, so a missing result from loadKeys can come only from
    // the flag.
    store->values[keysEntry] = mapText({{"a", 1}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>").toStdString());
        // The store is shared by all rounds. Without this the absent case would still see the text
        // of the round before.
        store->values.remove(enabledEntry);
        if (c.stored)
            store->values[enabledEntry] = *c.stored;
        verification->prompts.clear();

        EXPECT_EQ(runTask(BiometricKeyService::isEnabled()), c.enabled);
        auto keys = runTask(service.loadKeys());
        EXPECT_EQ(keys.has_value(), c.enabled);
        // A disabled service never shows the prompt.
        EXPECT_EQ(verification->prompts.size(), c.enabled ? 1 : 0);
    }
}

TEST_F(BiometricKeyServiceTest, PerVaultMapWinsOverTheSingleKey) {
    store->values[enabledEntry] = "true";
    store->values[keysEntry] = mapText({{"vault-a", 0x11}, {"vault-b", 0x22}});
    store->values[legacyEntry] = base64Of(0x33);

    auto keys = runTask(service.loadKeys());

    ASSERT_TRUE(keys);
    EXPECT_EQ(summary(*keys), (std::map<QString, int>{{"vault-a", 0x11}, {"vault-b", 0x22}}));
    // Both key entries are filled, but the user is asked once.
    ASSERT_EQ(verification->prompts.size(), 1);
    EXPECT_EQ(verification->prompts[0].reason, "Bitte authentifizieren Sie sich, um den Tresor zu entsperren");
    // Reading wipes only the service's own copies, never the stored text.
    EXPECT_EQ(store->values[keysEntry], mapText({{"vault-a", 0x11}, {"vault-b", 0x22}}));
    EXPECT_EQ(store->values[legacyEntry], base64Of(0x33));
}

TEST_F(BiometricKeyServiceTest, DamagedMapIsDeletedAndTheSingleKeyUsed) {
    // The texts fail at different depths: no JSON at all, JSON that is not an object, values that
    // are not strings, and strings that are not base64. An empty text is damaged too, not the same
    // as an absent entry.
    const QString damaged[] = {"kein json", "[]", "\"text\"", R"({"a": 5})", R"({"a": null})", R"({"a": "@@@@"})",
                               // One good and one unpadded value: the whole map counts as damaged.
                               R"({"a": "QUJD", "b": "QUI"})", ""};
    for (const QString& text : damaged) {
        SCOPED_TRACE(text.toStdString());
        // Everything is set anew in each round because the load deletes the damaged map.
        store->values = {{enabledEntry, "true"}, {keysEntry, text}, {legacyEntry, base64Of(0x33)}};

        auto keys = runTask(service.loadKeys());

        ASSERT_TRUE(keys);
        // The single key belongs to no named vault, so it comes back under the id "default". With
        // a usable key left, the flag stays "true".
        EXPECT_EQ(summary(*keys), (std::map<QString, int>{{"default", 0x33}}));
        EXPECT_FALSE(store->values.contains(keysEntry));
        EXPECT_EQ(store->values[enabledEntry], "true");
    }
}

TEST_F(BiometricKeyServiceTest, DamagedMapWithoutSingleKeyGivesNothing) {
    store->values = {{enabledEntry, "true"}, {keysEntry, "{kaputt"}};

    EXPECT_FALSE(runTask(service.loadKeys()));
    EXPECT_FALSE(store->values.contains(keysEntry));
    // Losing the map alone does not switch the feature off, even with no single key to fall back
    // on. A damaged single key does, as the next test shows.
    EXPECT_EQ(store->values[enabledEntry], "true");
}

TEST_F(BiometricKeyServiceTest, DamagedSingleKeySwitchesBiometricUnlockOff) {
    store->values = {{enabledEntry, "true"}, {legacyEntry, "nicht base64!"}};

    EXPECT_FALSE(runTask(service.loadKeys()));
    EXPECT_FALSE(store->values.contains(legacyEntry));
    // The single key is the last fallback: once it proves unreadable, the entry is deleted and the
    // flag is written as "false", so later loads stop at the flag.
    EXPECT_EQ(store->values[enabledEntry], "false");
}

TEST_F(BiometricKeyServiceTest, CancelledPromptReadsNoKey) {
    store->values = {{enabledEntry, "true"}, {keysEntry, mapText({{"a", 1}})}};
    verification->otherwise = VerificationResult::cancelled();

    EXPECT_FALSE(runTask(service.loadKeys()));
    // The exact log shows the order: the flag is read first, then the prompt is shown, and the key
    // entries are not touched until it passes.
    EXPECT_EQ(store->log, QStringList{"read " + enabledEntry});
    EXPECT_FALSE(service.lastAuthProof());
}

TEST_F(BiometricKeyServiceTest, PromptErrorsBecomeGermanMessages) {
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"NotAvailable", "Biometrie ist auf diesem Gerät nicht verfügbar."},
        {"NotEnrolled",
         "Keine biometrischen Daten eingerichtet. Bitte richten Sie Fingerabdruck oder Gesichtserkennung in den "
         "Geräteeinstellungen ein."},
        {"LockedOut", "Zu viele fehlgeschlagene Versuche. Bitte warten Sie einen Moment."},
        {"PermanentlyLockedOut", "Biometrie dauerhaft gesperrt. Bitte entsperren Sie das Gerät mit Ihrer PIN."},
        {"PasscodeNotSet", "Kein Geräte-Sperrcode eingerichtet. Bitte richten Sie eine Bildschirmsperre ein."},
        // Codes are compared exactly; anything else shows the platform's message.
        {"notavailable", "Authentifizierung fehlgeschlagen: Sensor meldet Fehler"},
        {"Timeout", "Authentifizierung fehlgeschlagen: Sensor meldet Fehler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each code is tried along two paths, first as a reported result and then as an exception
        // from the prompt. Both must end in the same message.
        verification->script.push_back(VerificationResult::failed(c.code, "Sensor meldet Fehler"));
        EXPECT_EQ(biometricError(service.authenticate()), QString::fromUtf8(c.text));

        // The same error raised by the platform instead of reported.
        verification->promptFailure =
            std::make_exception_ptr(UserVerificationException({c.code, "Sensor meldet Fehler"}));
        EXPECT_EQ(biometricError(service.authenticate()), QString::fromUtf8(c.text));
        // Cleared so that the next round gets its scripted result and not this exception again.
        verification->promptFailure = nullptr;
    }
    // None of the 14 failed prompts above, two for each of the seven codes, has left a proof
    // behind.
    EXPECT_FALSE(service.lastAuthProof());

    // A loaded key map goes through the same prompt.
    store->values[enabledEntry] = "true";
    verification->script.push_back(VerificationResult::failed("LockedOut"));
    EXPECT_EQ(biometricError(service.loadKeys()), "Zu viele fehlgeschlagene Versuche. Bitte warten Sie einen Moment.");
}

TEST_F(BiometricKeyServiceTest, OtherPromptFailuresPassOnUnchanged) {
    // Just the platform's own exception type is turned into a BiometricException; a
    // std::logic_error must arrive as it is.
    verification->promptFailure = std::make_exception_ptr(std::logic_error("kaputt"));
    EXPECT_THROW(runTask(service.authenticate()), std::logic_error);
}

TEST_F(BiometricKeyServiceTest, PassedPromptIssuesAFreshProof) {
    verification->script = {VerificationResult::passed(), VerificationResult::cancelled(),
                            VerificationResult::passed()};

    EXPECT_TRUE(runTask(service.authenticate("Grund")));
    ASSERT_TRUE(service.lastAuthProof());
    // A copy, because the third prompt below replaces the proof held by the service.
    const BiometricAuthProof first = *service.lastAuthProof();
    EXPECT_EQ(first.issuedAtMs(), nowMs);
    // The token is base64 text for 32 bytes, so the length is checked after decoding.
    EXPECT_EQ(QByteArray::fromBase64(first.token().toLatin1()).size(), 32);

    EXPECT_FALSE(runTask(service.authenticate()));
    EXPECT_TRUE(service.lastAuthProof()->isSameProof(first));  // a cancel keeps the last proof

    EXPECT_TRUE(runTask(service.authenticate()));
    // The clock has not moved, so both proofs carry the same time and the token is what tells them
    // apart.
    EXPECT_NE(service.lastAuthProof()->token(), first.token());

    ASSERT_EQ(verification->prompts.size(), 3);
    const auto& prompt = verification->prompts[0];
    EXPECT_EQ(prompt.reason, "Grund");
    EXPECT_FALSE(prompt.options.biometricOnly);
    EXPECT_TRUE(prompt.options.sticky);
    EXPECT_TRUE(prompt.options.useErrorDialogs);
    EXPECT_TRUE(prompt.options.sensitiveTransaction);
}

TEST_F(BiometricKeyServiceTest, AvailabilityAsksBothProbes) {
    // One positive probe is enough. Both are still called, in this order, even when the first has
    // already said yes.
    const struct {
        bool supported, checkable, available;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases) {
        verification->deviceSupported = c.supported;
        verification->biometricsCheckable = c.checkable;
        verification->probeCalls.clear();
        EXPECT_EQ(runTask(BiometricKeyService::isBiometricAvailable()), c.available);
        EXPECT_EQ(verification->probeCalls, (QStringList{"isDeviceSupported", "canCheckBiometrics"}));
    }

    // An error reported by the platform counts as "not available", whereas an unrelated exception
    // below reaches the caller.
    verification->probeFailure = std::make_exception_ptr(UserVerificationException({"NotAvailable", "kein Dienst"}));
    EXPECT_FALSE(runTask(BiometricKeyService::isBiometricAvailable()));

    verification->probeFailure = std::make_exception_ptr(std::runtime_error("kaputt"));
    EXPECT_THROW(runTask(BiometricKeyService::isBiometricAvailable()), std::runtime_error);
}

TEST_F(BiometricKeyServiceTest, ProofServesOnceWithinThirtySeconds) {
    const QString expired = "Biometrische Verifizierung abgelaufen. Bitte erneut authentifizieren.";
    const QString missing = "Biometrische Verifizierung erforderlich, bevor der Schluessel gespeichert werden kann.";
    const struct {
        qint64 ageMs;
        bool accepted;
    } cases[] = {{0, true}, {29'999, true}, {30'000, true}, {30'001, false}, {30'500, false}};
    const qint64 issuedAt = nowMs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ageMs);
        store->values.clear();
        nowMs = issuedAt;
        const BiometricAuthProof proof = service.issueAuthProof();
        // Only the clock moves between issue and use, so the age of the proof is exactly c.ageMs.
        nowMs = issuedAt + c.ageMs;

        if (c.accepted) {
            runTask(service.storeLegacyKeyWithProof(keyOf(0x44), proof));
            EXPECT_EQ(store->values[legacyEntry], base64Of(0x44));
            EXPECT_EQ(store->values[enabledEntry], "true");
        } else {
            EXPECT_EQ(biometricError(service.storeLegacyKeyWithProof(keyOf(0x44), proof)), expired);
            // The refusal comes before any write: neither the key nor the flag is stored.
            EXPECT_TRUE(store->values.isEmpty());
        }
        // Used or refused, the proof is gone: even back inside its 30 s it is refused as missing.
        nowMs = issuedAt;
        EXPECT_EQ(biometricError(service.storeLegacyKeyWithProof(keyOf(0x44), proof)), missing);
        EXPECT_FALSE(service.recentAuthProof());
    }
}

TEST_F(BiometricKeyServiceTest, ProofOfAnotherInstanceIsRefusedAsMissing) {
    const QString missing = "Biometrische Verifizierung erforderlich, bevor der Schluessel gespeichert werden kann.";
    BiometricKeyService other;
    // Issued at the same clock time as the service's own proof below, so age cannot be the reason
    // for the refusal.
    const BiometricAuthProof foreign = other.issueAuthProof();

    EXPECT_EQ(biometricError(service.storeLegacyKeyWithProof(keyOf(1), foreign)), missing);
    // The first refusal happened while the service held no proof at all. Now it holds one, and the
    // foreign proof must still not pass for it.
    service.issueAuthProof();
    EXPECT_EQ(biometricError(service.storeLegacyKeyWithProof(keyOf(1), foreign)), missing);
    EXPECT_TRUE(store->values.isEmpty());
    // The refusal leaves this instance's own proof usable.
    EXPECT_TRUE(service.recentAuthProof());
}

TEST_F(BiometricKeyServiceTest, RecentProofExpiresAfterThirtySeconds) {
    const qint64 issuedAt = nowMs;
    service.issueAuthProof();
    nowMs = issuedAt + 30'000;
    EXPECT_TRUE(service.recentAuthProof());
    // The call one line down finds the proof too old and discards it, which the step back in time
    // then shows.
    nowMs = issuedAt + 30'500;
    EXPECT_FALSE(service.recentAuthProof());
    nowMs = issuedAt;
    EXPECT_FALSE(service.recentAuthProof());  // dropped, not just hidden
}

TEST_F(BiometricKeyServiceTest, StoreKeysReplacesTheWholeMap) {
    // Vault "c" is stored but not among the new keys, so it must be gone afterwards. The flag
    // starts as "false" to show that storing keys does not switch the feature on.
    store->values = {{enabledEntry, "false"}, {keysEntry, mapText({{"a", 1}, {"b", 2}, {"c", 3}})}};
    BiometricKeyService::KeyMap keys;
    keys.emplace("a", keyOf(0x0a));
    keys.emplace("b", keyOf(0x0b));

    runTask(BiometricKeyService::storeKeys(std::move(keys)));

    EXPECT_EQ(storedSummary(store->values[keysEntry]), (std::map<QString, int>{{"a", 0x0a}, {"b", 0x0b}}));
    EXPECT_EQ(store->values[enabledEntry], "false");
}

TEST_F(BiometricKeyServiceTest, MergeKeysKeepsKeysOfLockedVaults) {
    const struct {
        QString stored;
        std::map<QString, int> expected;
    } cases[] = {
        {mapText({{"a", 1}, {"locked", 3}}), {{"a", 0x0a}, {"b", 0x0b}, {"locked", 3}}},
        {"", {{"a", 0x0a}, {"b", 0x0b}}},  // damaged: replaced by the new keys
        {R"({"locked": "@@"})", {{"a", 0x0a}, {"b", 0x0b}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        store->values = {{keysEntry, c.stored}};
        BiometricKeyService::KeyMap keys;
        keys.emplace("a", keyOf(0x0a));
        keys.emplace("b", keyOf(0x0b));

        runTask(BiometricKeyService::mergeKeys(std::move(keys)));

        EXPECT_EQ(storedSummary(store->values[keysEntry]), c.expected);
    }

    // Nothing stored yet.
    store->values.clear();
    BiometricKeyService::KeyMap one;
    one.emplace("a", keyOf(0x0a));
    runTask(BiometricKeyService::mergeKeys(std::move(one)));
    EXPECT_EQ(storedSummary(store->values[keysEntry]), (std::map<QString, int>{{"a", 0x0a}}));
}

TEST_F(BiometricKeyServiceTest, MergeAfterAFailedReadWritesNothing) {
    // A read that fails differs from a damaged map: the stored keys may be intact. Writing just
    // the new ones would lose the key of "locked", so the error must come out and the text must
    // stay.
    const QString stored = mapText({{"locked", 3}});
    store->values = {{keysEntry, stored}};
    store->failReadOf = keysEntry;
    BiometricKeyService::KeyMap keys;
    keys.emplace("a", keyOf(0x0a));

    EXPECT_THROW(runTask(BiometricKeyService::mergeKeys(std::move(keys))), std::runtime_error);
    EXPECT_EQ(store->values[keysEntry], stored);
}

TEST_F(BiometricKeyServiceTest, RemoveKeyDropsOnlyThatVault) {
    store->values = {{keysEntry, mapText({{"a", 1}, {"b", 2}})}};
    runTask(BiometricKeyService::removeKey("a"));
    EXPECT_EQ(storedSummary(store->values[keysEntry]), (std::map<QString, int>{{"b", 2}}));

    // Cleared so that the log holds nothing but the calls of the second removal.
    store->log.clear();
    runTask(BiometricKeyService::removeKey("unknown"));
    EXPECT_EQ(store->log, QStringList{"read " + keysEntry});  // nothing to write
}

TEST_F(BiometricKeyServiceTest, StoreFailuresReachTheCaller) {
    store->values = {{enabledEntry, "true"}, {keysEntry, mapText({{"a", 1}})}};

    store->failWriteOf = keysEntry;
    BiometricKeyService::KeyMap keys;
    keys.emplace("a", keyOf(0x0a));
    EXPECT_THROW(runTask(BiometricKeyService::storeKeys(std::move(keys))), std::runtime_error);

    // A flag that cannot be read is an error, not "disabled", and loadKeys stops there without
    // showing a prompt.
    store->failReadOf = enabledEntry;
    EXPECT_THROW(runTask(BiometricKeyService::isEnabled()), std::runtime_error);
    EXPECT_THROW(runTask(service.loadKeys()), std::runtime_error);
    EXPECT_TRUE(verification->prompts.isEmpty());

    // A proof is consumed even when writing the key then fails; it does not serve a retry.
    store->failReadOf.clear();
    store->failWriteOf = legacyEntry;
    const BiometricAuthProof proof = service.issueAuthProof();
    EXPECT_THROW(runTask(service.storeLegacyKeyWithProof(keyOf(1), proof)), std::runtime_error);
    EXPECT_FALSE(service.lastAuthProof());
    // The flag was "true" from the start, so this shows that a failed key write does not switch it
    // off.
    EXPECT_EQ(store->values[enabledEntry], "true");
}

TEST_F(BiometricKeyServiceTest, EnableNeedsSupportAndAPassedPrompt) {
    // Both probes have to say no, since either one alone makes the feature available.
    verification->deviceSupported = false;
    verification->biometricsCheckable = false;
    EXPECT_EQ(biometricError(service.enable(keyOf(0x55))),
              "Biometrische Authentifizierung ist auf diesem Gerät nicht verfügbar.");
    EXPECT_TRUE(verification->prompts.isEmpty());

    verification->deviceSupported = true;
    // One scripted cancel: the first enable() uses it up and writes nothing. The second finds the
    // script empty and gets the passing default.
    verification->script = {VerificationResult::cancelled()};
    EXPECT_FALSE(runTask(service.enable(keyOf(0x55))));
    EXPECT_TRUE(store->values.isEmpty());

    EXPECT_TRUE(runTask(service.enable(keyOf(0x55))));
    EXPECT_EQ(store->values[legacyEntry], base64Of(0x55));
    EXPECT_EQ(store->values[enabledEntry], "true");
    EXPECT_EQ(verification->prompts.last().reason, "Biometrische Entsperrung für Lockmere aktivieren");
}

TEST_F(BiometricKeyServiceTest, DisableDeletesBothKeyEntriesThenSwitchesOff) {
    store->values = {{enabledEntry, "true"}, {keysEntry, mapText({{"a", 1}})}, {legacyEntry, base64Of(2)}};

    runTask(BiometricKeyService::disable());

    // Fixes the order: both keys are removed before the flag is written. The flag entry is kept as
    // "false", not deleted.
    EXPECT_EQ(store->log, (QStringList{"remove " + legacyEntry, "remove " + keysEntry, "write " + enabledEntry}));
    EXPECT_EQ(store->values, (QMap<QString, QString>{{enabledEntry, "false"}}));
}

TEST(BiometricAuthProof, TextFormShowsOnlyEightTokenCharacters) {
    const QString token = QString::fromLatin1(QByteArray(32, '\x7f').toBase64());
    const qint64 issuedAtMs = 1'700'000'000'123;
    const BiometricAuthProof proof(token, issuedAtMs);

    // Formatted in local time here as well, so the expected text fits whatever time zone the test
    // runs in.
    const QString local = QDateTime::fromMSecsSinceEpoch(issuedAtMs).toString("yyyy-MM-dd HH:mm:ss.zzz");
    EXPECT_EQ(proof.toString(), "BiometricAuthProof(" + token.left(8) + QChar(0x2026) + ", issuedAt: " + local + ")");
    EXPECT_TRUE(local.endsWith(".123"));
    // The full token has 44 characters. Nine in a row from its start must not appear, so the text
    // stops after the eighth.
    EXPECT_FALSE(proof.toString().contains(token.left(9)));
}

}  // namespace
