#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/sharing/emergency/EmergencyKeyPair.h"

#include <QString>

namespace lockmere::emergency {

// The key that seals shares between the owner and one contact: HKDF-SHA-256 of the static
// X25519 secret with the built-in salt label and info "emergency-share-v1". Both sides derive
// the same key. The contact's key must decode (strict base64) to 32 bytes, else
// std::invalid_argument "Peer public key must be 32 bytes, got <n>".
SecureBytes deriveShareKey(const EmergencyKeyPair& keyPair, const QString& contactPublicKey);

// The share envelope: base64 of the compact JSON {"v":1,"senderPub","ct","iv","tag"} with the
// share under AES-256-GCM and a fresh nonce.
QString sealShare(const QString& contactPublicKey, const EmergencyKeyPair& keyPair, const SecureBytes& share);

// Opens an envelope with one side's key pair and the other side's public key (the owner:
// the contact's key; the contact: "senderPub"). Envelopes come from the server, so the text
// is bounded and every member checked; any failure is a std::runtime_error.
SecureBytes openShare(const QString& envelope, const EmergencyKeyPair& keyPair, const QString& otherPublicKey);

}  // namespace lockmere::emergency
