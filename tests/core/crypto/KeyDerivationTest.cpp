#include "app/core/crypto/KeyDerivation.h"
#include "app/core/errors/Exceptions.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lockmere;

namespace {

constexpr const char* kSalt = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";  // bytes 0..31

KdfParams minimal(const char* salt = kSalt) {
    return KdfParams{QStringLiteral("argon2id"), 16384, 1, 1, QString::fromLatin1(salt)};
}

QString hex(const SecureBytes& b) { return QString::fromLatin1(QByteArray(b.chars(), qsizetype(b.size())).toHex()); }

struct Failure {
    QString message;
    KeyDerivationErrorReason reason;
};

std::optional<Failure> failureOf(const QString& password, const KdfParams& kdf) {
    try {
        deriveKeyNow(password, kdf);
    } catch (const KeyDerivationException& e) {
        return Failure{e.message(), e.reason()};
    }
    return std::nullopt;
}

class DeriveKeyChain : public ::testing::Test {
protected:
    const test::OnExit restoreMechanisms{[] { setDeriveKeyMechanismFailuresForTesting(false, false); }};
};

}  // namespace

// Known answers of the reference implementation (Argon2id, version 0x13, "password"/"somesalt").
TEST(KeyDerivation, Argon2idKnownAnswers) {
    const SecureBytes pw = SecureBytes::fromUtf8("password");
    EXPECT_EQ(hex(argon2idRaw(pw, "somesalt", 256, 2, 1)),
              "9dfeb910e80bad0311fee20f9c0e2b12c17987b4cac90c2ef54d5b3021c68bfe");
    EXPECT_EQ(hex(argon2idRaw(pw, "somesalt", 256, 2, 2)),
              "6d093c501fd5999645e0ea3bf620d7b8be7fd2db59c20d9fff9539da2bf57037");

    // The same vector through the program's own path (text password, base64 salt, 64-bit params).
    const KdfParams kdf{QStringLiteral("argon2id"), 65536, 1, 1, QStringLiteral("c29tZXNhbHQ=")};
    EXPECT_EQ(hex(deriveKeyNow(QStringLiteral("password"), kdf)),
              "f6a5adc1ba723dddef9b5ac1d464e180fcd9dffc9d1cbf76cca2fed795d9ca98");
}

// Checks run in a fixed order: algorithm, password, memory, iterations, parallelism, salt, memory
// the machine can provide. Each row breaks everything after its own check as well, so a row only
// passes when the checks before it come first.
TEST(KeyDerivation, ParameterChecksInOrder) {
    using R = KeyDerivationErrorReason;
    const qint64 beyondRam = qint64(physicalMemoryKiB()) + 1;
    const struct {
        const char* name;
        const char* algorithm;
        const char* password;
        qint64 memory, iterations, parallelism;
        const char* salt;
        const char* message;
        R reason;
    } cases[] = {
        {"algorithm first", "scrypt", "", 1024, 0, 0, "%%",
         "Nicht unterstützter KDF-Algorithmus: scrypt. Nur argon2id wird unterstützt.", R::validationFailed},
        {"algorithm is case-sensitive", "Argon2id", "pw", 16384, 1, 1, kSalt,
         "Nicht unterstützter KDF-Algorithmus: Argon2id. Nur argon2id wird unterstützt.", R::validationFailed},
        {"empty password before memory", "argon2id", "", 1024, 0, 0, "%%", "Master-Passwort darf nicht leer sein.",
         R::validationFailed},
        {"memory", "argon2id", "pw", 16383, 0, 0, "%%", "KDF-Memory zu niedrig: 16383 KiB (Minimum: 16384 KiB).",
         R::validationFailed},
        {"iterations", "argon2id", "pw", 16384, 0, 17, "%%", "KDF-Iterationen zu niedrig: 0 (Minimum: 1).",
         R::validationFailed},
        {"iterations beyond 32 bits", "argon2id", "pw", 16384, 4294967296, 17, "%%",
         "KDF-Iterationen zu hoch: 4294967296 (Maximum: 4294967295).", R::validationFailed},
        {"parallelism above 16", "argon2id", "pw", 16384, 1, 17, "%%",
         "KDF-Parallelismus ungueltig: 17 (erlaubt: 1-16).", R::validationFailed},
        {"parallelism 0", "argon2id", "pw", 16384, 1, 0, "%%", "KDF-Parallelismus ungueltig: 0 (erlaubt: 1-16).",
         R::validationFailed},
        // A file from elsewhere asking for years of work or the machine's memory (the reproducers:
        // 2^32-1 passes, 8 GiB) is refused before anything is computed.
        {"passes beyond the limit", "argon2id", "pw", 65536, 4294967295, 4, "%%",
         "KDF-Iterationen zu hoch: 4294967295 (Maximum: 10000).", R::validationFailed},
        {"memory beyond the limit", "argon2id", "pw", 8 * 1024 * 1024, 3, 4, "%%",
         "KDF-Memory zu hoch: 8388608 KiB (Maximum: 4194304 KiB).", R::validationFailed},
        {"memory beyond 32 bits", "argon2id", "pw", qint64(1) << 40, 1, 1, kSalt,
         "KDF-Memory zu hoch: 1099511627776 KiB (Maximum: 4194304 KiB).", R::validationFailed},
        {"work beyond the limit", "argon2id", "pw", 4 * 1024 * 1024, 9, 4, "%%",
         "KDF-Aufwand zu hoch: 4194304 KiB Speicher mal 9 Iterationen (Maximum: 33554432 KiB).", R::validationFailed},
        {"malformed salt", "argon2id", "pw", std::min<qint64>(beyondRam, kMaxKdfMemoryKiB), 1, 1, "c2FsdA%%",
         "Schlüsselableitung fehlgeschlagen: Ungültige Base64-Daten (salt)", R::unknown},
        {"unpadded salt", "argon2id", "pw", 16384, 1, 1, "c2FsdA",
         "Schlüsselableitung fehlgeschlagen: Ungültige Base64-Daten (salt)", R::unknown},
        {"salt too short for Argon2", "argon2id", "pw", 16384, 1, 1, "YWJj",
         "Schlüsselableitung fehlgeschlagen: Argon2id: Salt is too short", R::unknown},
    };
    for (const auto& c : cases) {
        const KdfParams kdf{QString::fromUtf8(c.algorithm), c.memory, c.iterations, c.parallelism,
                            QString::fromLatin1(c.salt)};
        const auto failure = failureOf(QString::fromUtf8(c.password), kdf);
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(failure->reason, c.reason) << c.name;
    }
}

TEST(KeyDerivation, BoundaryParametersAreAccepted) {
    KdfParams kdf = minimal();
    kdf.parallelism = 16;
    const SecureBytes key = deriveKeyNow(QStringLiteral("pw"), kdf);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_FALSE(key.equals(deriveKeyNow(QStringLiteral("pw"), minimal())));  // lanes change the result
}

TEST(KeyDerivation, MessageMapCarriesEverything) {
    const KdfParams kdf = minimal();
    const SecureBytes direct = deriveKeyNow(QString::fromUtf8("Pässwort"), kdf);
    EXPECT_TRUE(deriveKeyFromMap(kdfMessageMap(QString::fromUtf8("Pässwort"), kdf)).equals(direct));

    QVariantMap broken = kdfMessageMap(QStringLiteral("pw"), kdf);
    broken[QStringLiteral("memory")] = QStringLiteral("16384");
    EXPECT_THROW(deriveKeyFromMap(broken), std::invalid_argument);
    broken = kdfMessageMap(QStringLiteral("pw"), kdf);
    broken.remove(QStringLiteral("salt"));
    EXPECT_THROW(deriveKeyFromMap(broken), std::invalid_argument);
}

// Every rung of the fallback chain gives the same key as the direct derivation.
TEST_F(DeriveKeyChain, EachMechanismGivesTheSameKey) {
    const KdfParams kdf = minimal();
    const SecureBytes direct = deriveKeyNow(QStringLiteral("pw"), kdf);
    const struct { bool failWorker, failPool; } rungs[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& r : rungs) {
        setDeriveKeyMechanismFailuresForTesting(r.failWorker, r.failPool);
        const SecureBytes key = test::runTask(deriveKey(QStringLiteral("pw"), kdf));
        EXPECT_TRUE(key.equals(direct)) << r.failWorker << r.failPool;
    }
}

// A validation error fails all three attempts; the caller gets the last one's exception.
TEST_F(DeriveKeyChain, ValidationErrorReachesTheCaller) {
    KdfParams kdf = minimal();
    kdf.parallelism = 17;
    try {
        test::runTask(deriveKey(QStringLiteral("pw"), kdf));
        FAIL() << "no exception";
    } catch (const KeyDerivationException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("KDF-Parallelismus ungueltig: 17 (erlaubt: 1-16)."));
        EXPECT_EQ(e.reason(), KeyDerivationErrorReason::validationFailed);
    }
}

// The one test that uses the default parameters.
TEST(KeyDerivation, DefaultParametersDerive) {
    const KdfParams kdf = KdfParams::defaults();
    const SecureBytes key = test::runTask(deriveKey(QStringLiteral("pw"), kdf));
    EXPECT_EQ(key.size(), 32u);
    EXPECT_TRUE(key.equals(deriveKeyNow(QStringLiteral("pw"), kdf)));
}

// Files from elsewhere (an import, a download) may ask for about ten times the work of the
// parameters this program writes (64 MiB x 3 passes), measured as memory times passes, and ten
// times its memory; files of its own keep the wider limits above.
TEST(KeyDerivation, FilesFromElsewhereAreCappedAtTenTimesTheDefaultWork) {
    const struct {
        const char* name;
        qint64 memory, iterations, parallelism;
        const char* foreignMessage;  // nullptr: accepted
    } cases[] = {
        {"the defaults", 65536, 3, 4, nullptr},
        {"exactly ten times the work", 65536, 30, 4, nullptr},
        {"ten times the memory, three passes", 655360, 3, 4, nullptr},
        {"one pass more than ten times", 65536, 31, 4,
         "KDF-Aufwand zu hoch: 65536 KiB Speicher mal 31 Iterationen (Maximum: 1966080 KiB)."},
        // The reproducer: the old limit exactly, 88 s per unlock attempt.
        {"16 MiB x 2048 passes", 16384, 2048, 4,
         "KDF-Aufwand zu hoch: 16384 KiB Speicher mal 2048 Iterationen (Maximum: 1966080 KiB)."},
        {"more than ten times the memory", 655361, 1, 4, "KDF-Memory zu hoch: 655361 KiB (Maximum: 655360 KiB)."},
        {"the general checks come first", 65536, 10001, 4, "KDF-Iterationen zu hoch: 10001 (Maximum: 10000)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KdfParams kdf{QStringLiteral("argon2id"), c.memory, c.iterations, c.parallelism,
                            QString::fromLatin1(kSalt)};
        std::optional<QString> message;
        try {
            checkForeignKdfParams(kdf);
        } catch (const KeyDerivationException& e) {
            EXPECT_EQ(e.reason(), KeyDerivationErrorReason::validationFailed);
            message = e.message();
        }
        EXPECT_EQ(message,
                  c.foreignMessage ? std::optional<QString>(QString::fromUtf8(c.foreignMessage)) : std::nullopt);
        // Within the general limits a file of this device's own still opens.
        if (c.iterations <= kMaxKdfIterations) {
            EXPECT_NO_THROW(checkKdfParams(kdf));
        }
    }
}
