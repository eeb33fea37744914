#pragma once

#include "app/core/biometric/BiometricAuthProof.h"
#include "app/core/crypto/SecureBytes.h"

#include <QString>

#include <qcorotask.h>

#include <map>
#include <memory>
#include <optional>

namespace lockmere {

struct VerificationError;

// Biometric unlock: keeps the master keys of vaults in protected storage behind the system's
// user verification and hands out a short-lived proof of a passed prompt.
//
// Protected-storage entries (all text):
//   lockmere_biometric_keys     JSON object: vault id -> base64 of that vault's master key
//   lockmere_biometric_key      base64 of one master key, read as vault "default" when no map is stored
//   lockmere_biometric_enabled  "true" switches biometric unlock on; anything else means off
//
// Everything is shared between instances except the last proof. Keys are taken by value and
// wiped when the operation ends; the maps returned belong to the caller.
class BiometricKeyService {
public:
    using KeyMap = std::map<QString, SecureBytes>;  // vault id -> master key

    static QString keysEntry() { return QStringLiteral("lockmere_biometric_keys"); }
    static QString legacyKeyEntry() { return QStringLiteral("lockmere_biometric_key"); }
    static QString enabledEntry() { return QStringLiteral("lockmere_biometric_enabled"); }
    static QString defaultReason() {
        return QStringLiteral("Bitte authentifizieren Sie sich, um den Tresor zu entsperren");
    }

    BiometricKeyService();

    // Whether `lockmere_biometric_enabled` reads exactly "true".
    static QCoro::Task<bool> isEnabled();

    // Whether the device supports local authentication or can check biometrics (both are
    // asked, in that order). A platform failure counts as "not available"; others pass on.
    static QCoro::Task<bool> isBiometricAvailable();

    // Shows the system prompt; true when the user passed, false when it was cancelled. A pass
    // issues a new proof. A platform error raises `BiometricException` (see `biometricErrorText`).
    QCoro::Task<bool> authenticate(QString reason = defaultReason());

    // A new proof for now; it replaces the previous one.
    BiometricAuthProof issueAuthProof();
    // The last proof while it is still valid; an expired one is dropped.
    std::optional<BiometricAuthProof> recentAuthProof();
    const std::optional<BiometricAuthProof>& lastAuthProof() const { return proof_->last; }

    // When enabled and the prompt is passed: the stored per-vault keys, else the single key as
    // vault "default". None when disabled, cancelled or nothing is stored. A damaged map is
    // deleted and the single key tried; a damaged single key disables biometric unlock.
    QCoro::Task<std::optional<KeyMap>> loadKeys();

    // Replaces the stored map with `keys`: vaults not in it lose their stored key.
    static QCoro::Task<> storeKeys(KeyMap keys);
    // Adds or renews the keys in `keys` and keeps every other vault's stored key (vaults that
    // are locked at the moment keep biometric unlock). A damaged stored map is replaced.
    static QCoro::Task<> mergeKeys(KeyMap keys);
    // Drops the stored key of one vault (a deleted vault).
    static QCoro::Task<> removeKey(QString vaultId);

    // Deletes both key entries and writes "false" to the enabled entry.
    static QCoro::Task<> disable();

    // Switches biometric unlock on with `key` as the single key after a passed prompt; false
    // when the prompt was cancelled. Raises `BiometricException` when the device has no support.
    QCoro::Task<bool> enable(SecureBytes key);

    // Stores `key` as the single key and switches biometric unlock on, once per proof, within
    // 30 s of the prompt that issued `proof`.
    QCoro::Task<> storeLegacyKeyWithProof(SecureBytes key, BiometricAuthProof proof);

private:
    struct ProofSlot {
        std::optional<BiometricAuthProof> last;
    };
    // Held by shared pointer so that a prompt still open when the instance goes away is harmless.
    static QCoro::Task<bool> authenticateInto(std::shared_ptr<ProofSlot> slot, QString reason);
    static void issueInto(ProofSlot& slot);

    std::shared_ptr<ProofSlot> proof_;
};

// German text for a platform error of the system prompt.
QString biometricErrorText(const VerificationError& error);

}  // namespace lockmere
