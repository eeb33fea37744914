/*
 * Checks X25519 key pairs used for emergency sharing: their generation, their encryption under the
 * master password, the JSON form of the encrypted key, and the sealing of secret shares for a
 * contact's public key. The helpers build blobs with low derivation costs and report the kind of a
 * decryption failure, while the round trip pays for the default costs. Failures are compared by
 * kind or exception type, and by message where two causes share one kind.
 */
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/sharing/emergency/EmergencyKeyPair.h"
#include "app/sharing/emergency/ShareSealing.h"
#include "app/sharing/emergency/ThresholdSplit.h"
#include "app/sharing/emergency/X25519Hkdf.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::emergency;
using lockmere::test::runTask;

namespace {

// The cheapest parameters the key derivation accepts, so that blobs of the tests derive fast.
KdfParams cheapKdf() {
    KdfParams kdf = KdfParams::defaults();
    kdf.memory = 16384;
    kdf.iterations = 1;
    kdf.parallelism = 1;
    return kdf;
}

// Builds the stored form from deriveKeyNow and wrapKey instead of encryptKeyPair, so that a
// plaintext of a wrong length, such as 31 bytes, can be wrapped too. The parameters go into the
// blob because decryption has to repeat the same derivation.
EncryptedPrivateKey blobOf(const SecureBytes& plain, const QString& password) {
    EncryptedPrivateKey out;
    out.kdf = cheapKdf();
    const SecureBytes key = deriveKeyNow(password, out.kdf);
    const EncryptedBlob box = wrapKey(plain, key);
    out.data = box.ciphertext;
    out.iv = box.iv;
    out.tag = box.tag;
    return out;
}

// Exceptions other than PrivateKeyDecryptError pass through and fail the test. If nothing is
// thrown, ADD_FAILURE has already marked the test failed and the returned kind merely gives the
// function a value.
EmergencyKeypairError kindOf(const EncryptedPrivateKey& blob, const QString& password) {
    try {
        runTask(decryptKeyPair(blob, password, QStringLiteral("pub")));
    } catch (const PrivateKeyDecryptError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "decryption did not fail";
    return EmergencyKeypairError::localBlobCorrupt;
}

}  // namespace

TEST(EmergencyKeyPair, GeneratedPairIsClampedAndWipes) {
    EmergencyKeyPair pair = generateKeyPair();
    ASSERT_EQ(pair.privateKey.size(), 32u);
    // X25519 clamping clears the three low bits of the first byte. In the last byte it clears bit
    // 7 and sets bit 6, so the mask 0xC0 leaves 0x40.
    EXPECT_EQ(pair.privateKey[0] & 0x07, 0);
    EXPECT_EQ(pair.privateKey[31] & 0xC0, 0x40);
    const QByteArray pub = QByteArray::fromBase64(pair.publicKey.toLatin1());
    EXPECT_EQ(pub, x25519PublicKey(pair.privateKey));
    wipePrivateKey(pair);
    // Wiping overwrites the bytes in place and keeps the length, so a wiped key still has 32
    // bytes.
    EXPECT_EQ(pair.privateKey.size(), 32u);
    EXPECT_TRUE(pair.privateKey.isAllZero());
}

// Real default parameters: the stored form has its own salt and nonce each time and opens
// with the master password only.
TEST(EmergencyKeyPair, EncryptedPrivateKeyRoundTripsThroughJson) {
    EmergencyKeyPair pair = generateKeyPair();
    const EncryptedPrivateKey a = runTask(encryptKeyPair(pair, QStringLiteral("Master-Passwort 1")));
    const EncryptedPrivateKey b = runTask(encryptKeyPair(pair, QStringLiteral("Master-Passwort 1")));
    EXPECT_NE(a.kdf.salt, b.kdf.salt);
    EXPECT_NE(a.iv, b.iv);
    EXPECT_NE(a.data, b.data);
    EXPECT_FALSE(pair.privateKey.isAllZero());  // the caller's pair is left alone

    const Json j = a.toJson();
    EXPECT_EQ(json::dump(j).substr(0, 9), R"({"data":")");
    std::vector<std::string> keys;
    // The order of the members is checked as well: a Json type that sorted its keys would give
    // data, iv, kdf, tag.
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "iv", "tag", "kdf"}));

    EmergencyKeyPair opened =
        runTask(decryptKeyPair(EncryptedPrivateKey::fromJson(j), QStringLiteral("Master-Passwort 1"), pair.publicKey));
    EXPECT_TRUE(opened.privateKey.equals(pair.privateKey));
    EXPECT_EQ(opened.publicKey, pair.publicKey);

    Json missing = j;
    missing.erase("tag");
    EXPECT_THROW(EncryptedPrivateKey::fromJson(missing), JsonShapeError);
    Json wrongType = j;
    wrongType["kdf"] = "argon2id";
    EXPECT_THROW(EncryptedPrivateKey::fromJson(wrongType), JsonShapeError);
}

// Failures are sorted by what failed, not by the text of the error.
TEST(EmergencyKeyPair, DecryptionFailuresAreClassifiedByKind) {
    const SecureBytes scalar = generateKeyPair().privateKey.clone();
    const QString password = QStringLiteral("richtig");
    const EncryptedPrivateKey good = blobOf(scalar, password);

    EncryptedPrivateKey badChar = good;
    badChar.data[0] = QLatin1Char('*');
    EncryptedPrivateKey shortIv = good;
    shortIv.iv = QString::fromLatin1(QByteArray(8, 'x').toBase64());
    EncryptedPrivateKey shortTag = good;
    shortTag.tag = QString::fromLatin1(QByteArray(15, 'x').toBase64());
    EncryptedPrivateKey badSaltKdf = good;
    badSaltKdf.kdf.memory = 1;  // refused by the derivation

    EXPECT_EQ(kindOf(badChar, password), EmergencyKeypairError::localBlobCorrupt);
    EXPECT_EQ(kindOf(shortIv, password), EmergencyKeypairError::localBlobCorrupt);
    EXPECT_EQ(kindOf(shortTag, password), EmergencyKeypairError::localBlobCorrupt);
    EXPECT_EQ(kindOf(good, QStringLiteral("falsch")), EmergencyKeypairError::wrongMasterPassword);
    // A derivation that refuses its parameters gets the same kind as a wrong password; the
    // localBlobCorrupt cases above fail on encoding or length instead.
    EXPECT_EQ(kindOf(badSaltKdf, password), EmergencyKeypairError::wrongMasterPassword);

    // The password is right and the blob decrypts, but 31 bytes are no X25519 key. The kind is
    // again wrongMasterPassword, so the message is what tells this case apart.
    const EncryptedPrivateKey short31 = blobOf(secureRandom().bytes(31), password);
    try {
        runTask(decryptKeyPair(short31, password, QStringLiteral("pub")));
        ADD_FAILURE();
    } catch (const PrivateKeyDecryptError& e) {
        EXPECT_EQ(e.kind(), EmergencyKeypairError::wrongMasterPassword);
        EXPECT_STREQ(e.what(), "Unexpected private-key length: 31");
    }
}

TEST(ShareSealing, EnvelopeOpensForItsContactOnly) {
    EmergencyKeyPair owner = generateKeyPair();
    EmergencyKeyPair contact = generateKeyPair();
    EmergencyKeyPair stranger = generateKeyPair();
    // Each side combines its own private key with the other's public key and reaches the same
    // secret. That is why the owner can also open an envelope it sealed itself.
    EXPECT_TRUE(deriveShareKey(owner, contact.publicKey).equals(deriveShareKey(contact, owner.publicKey)));

    const SecureBytes share = std::move(splitSecret(secureRandom().bytes(32), 2, 3)[1]);
    const QString first = sealShare(contact.publicKey, owner, share);
    const QString second = sealShare(contact.publicKey, owner, share);
    EXPECT_NE(first, second);  // fresh nonce each time

    const Json envelope = json::parseObject(QByteArray::fromBase64(first.toLatin1()).toStdString());
    std::vector<std::string> keys;
    for (auto it = envelope.begin(); it != envelope.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"v", "senderPub", "ct", "iv", "tag"}));
    EXPECT_EQ(envelope["v"], 1);
    const QString senderPub = json::toQString(envelope["senderPub"].get<std::string>());
    EXPECT_EQ(senderPub, owner.publicKey);

    // The contact opens it with the sender's key from the envelope; the owner with the contact's.
    EXPECT_TRUE(openShare(first, contact, senderPub).equals(share));
    EXPECT_TRUE(openShare(second, owner, contact.publicKey).equals(share));
    // The stranger's private key leads to another share key, so the envelope does not open.
    EXPECT_THROW(openShare(first, stranger, senderPub), std::exception);
    EXPECT_THROW(openShare(QStringLiteral("e30="), contact, senderPub), std::exception);  // "{}"
}

TEST(ShareSealing, ContactKeysOfTheWrongSizeAreRefusedBeforeAgreement) {
    EmergencyKeyPair owner = generateKeyPair();
    for (int size : {31, 33, 0}) {
        const QString key = QString::fromLatin1(QByteArray(size, '\x09').toBase64());
        try {
            deriveShareKey(owner, key);
            ADD_FAILURE() << size;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Peer public key must be 32 bytes, got " + std::to_string(size));
        }
    }
    // Text that is not base64 raises runtime_error, which is unrelated to invalid_argument, so a
    // caller can tell it from a wrong size.
    EXPECT_THROW(deriveShareKey(owner, QStringLiteral("kein base64!")), std::runtime_error);
}
