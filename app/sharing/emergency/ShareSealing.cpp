/*
 * Seals and opens a contact's share under a key that each side computes from its own private key
 * and the other's public key. sealShare derives the key, wraps the share and packs the parts as
 * text; openShare undoes these steps in reverse with the opposite halves of the two key pairs.
 */
#include "app/sharing/emergency/ShareSealing.h"

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/VaultCrypto.h"
#include "app/core/model/Json.h"
#include "app/sharing/emergency/X25519Hkdf.h"

#include <stdexcept>
#include <string>

namespace lockmere::emergency {

namespace {

// Every installation must use the same 14 bytes: contacts derive the same key from them.
const QByteArray kShareSalt = QByteArrayLiteral("lockmere-em-v1");
// Part of the key derivation on both sides: with another label, envelopes sealed earlier no longer
// open.
const QByteArray kShareInfo = QByteArrayLiteral("emergency-share-v1");
// A share of a 32-byte key sealed is about 200 characters; anything near this is not ours.
constexpr qsizetype kMaxEnvelopeLength = 64 * 1024;

}  // namespace

SecureBytes deriveShareKey(const EmergencyKeyPair& keyPair, const QString& contactPublicKey) {
    const QByteArray peer = decodeBase64Strict(contactPublicKey, "public key");
    // Tested ahead of the same check in x25519SharedSecret so that the message can name the actual
    // length.
    if (peer.size() != 32)
        throw std::invalid_argument("Peer public key must be 32 bytes, got " + std::to_string(peer.size()));
    // The raw X25519 output is not uniform key material, so it goes through HKDF before AES uses
    // it.
    SecureBytes shared = x25519SharedSecret(keyPair.privateKey, peer);
    return hkdfSha256(shared, kShareSalt, kShareInfo, 32);  // `shared` wipes itself
}

QString sealShare(const QString& contactPublicKey, const EmergencyKeyPair& keyPair, const SecureBytes& share) {
    const SecureBytes key = deriveShareKey(keyPair, contactPublicKey);
    const EncryptedBlob box = wrapKey(share, key);
    Json envelope = Json::object();
    envelope["v"] = 1;
    envelope["senderPub"] = json::toStd(keyPair.publicKey);
    envelope["ct"] = json::toStd(box.ciphertext);
    envelope["iv"] = json::toStd(box.iv);
    envelope["tag"] = json::toStd(box.tag);
    return QString::fromLatin1(QByteArray::fromStdString(json::dump(envelope)).toBase64());
}

SecureBytes openShare(const QString& envelope, const EmergencyKeyPair& keyPair, const QString& otherPublicKey) {
    // Tested on the encoded text, before any decoding or parsing: 65536 characters pass, 65537
    // throw.
    if (envelope.size() > kMaxEnvelopeLength)
        throw std::runtime_error("Share envelope too long");
    const QByteArray text = decodeBase64Strict(envelope, "share envelope");
    const Json object = json::parseObject(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (json::requireInt(object, "v") != 1)
        throw std::runtime_error("Unknown share envelope version");
    // The envelope's senderPub is not read here; the key follows otherPublicKey alone, and with a
    // wrong one the GCM tag does not match.
    const SecureBytes key = deriveShareKey(keyPair, otherPublicKey);
    return unwrapKey(json::requireString(object, "ct"), json::requireString(object, "iv"),
                     json::requireString(object, "tag"), key);
}

}  // namespace lockmere::emergency
