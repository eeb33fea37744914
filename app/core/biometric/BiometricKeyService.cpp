/*
 * Keeps vault keys as base64 text in protected storage and releases them through loadKeys after a
 * passed system prompt. Each pass puts a fresh random proof into the instance's slot, and
 * storeLegacyKeyWithProof consumes it. loadKeys checks the enabled flag, prompts, and then prefers
 * the key map over the single key. The helpers at the top convert between keys and stored text and
 * wipe the intermediate copies they make.
 */
#include "app/core/biometric/BiometricKeyService.h"

#include "app/core/crypto/SecureRandom.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/core/model/JsonWipe.h"
#include "app/core/time/Clock.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"
#include "app/platform/UserVerification.h"

#include <QLoggingCategory>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcBiometric, "lockmere.biometric")

const QString trueText = QStringLiteral("true");

// Strict standard base64 (padding required, no stray characters).
std::optional<SecureBytes> decodeKey(std::string_view base64) {
    // Qt's decoder accepts text without padding, so this length check is what demands it: a
    // 32-byte key has to arrive as 44 characters, not 43.
    if (base64.size() % 4 != 0)
        return std::nullopt;
    // fromRawData wraps the caller's buffer without copying it, so no second copy of the key text
    // is left to wipe.
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(base64.data(), static_cast<qsizetype>(base64.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    SecureBytes key = SecureBytes::fromByteArray(*decoded);
    wipe(*decoded);
    return key;
}

std::optional<SecureBytes> decodeKey(const QString& base64) {
    QByteArray latin = base64.toLatin1();
    auto key = decodeKey(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
    wipe(latin);
    return key;
}

QString encodeKey(const SecureBytes& key) {
    // Only the byte array is wiped here; the returned text still holds the key, and writeSecret
    // wipes it after the write.
    QByteArray base64 = key.toBase64();
    QString text = QString::fromLatin1(base64);
    wipe(base64);
    return text;
}

// The stored map, or none when it is not a JSON object whose values are all base64 texts.
std::optional<BiometricKeyService::KeyMap> parseKeyMap(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    Json json;
    try {
        json = lockmere::json::parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    } catch (const JsonSyntaxError&) {
        // A syntax error becomes a null value, so it takes the same path to "none" as valid JSON
        // that is not an object, and the wipe below still runs.
        json = Json();
    }
    wipe(utf8);
    std::optional<BiometricKeyService::KeyMap> result;
    if (json.is_object()) {
        result.emplace();
        for (auto& [id, value] : json.items()) {
            std::optional<SecureBytes> key;
            if (value.is_string())
                key = decodeKey(value.get_ref<const std::string&>());
            // One bad value rejects the whole map instead of being skipped: a valid key next to
            // the number 5 gives none. An empty object is valid and gives an empty map, which
            // callers can tell from none.
            if (!key) {
                result.reset();
                break;
            }
            result->insert_or_assign(QString::fromStdString(id), std::move(*key));
        }
    }
    // Reached after the early break as well, so key texts from a rejected map are wiped too.
    lockmere::json::wipeStrings(json);
    return result;
}

// The key passes through a byte array, the JSON strings and the dumped text, and each is wiped
// once the next form exists. The returned text is left to writeSecret.
QString serializeKeyMap(const BiometricKeyService::KeyMap& keys) {
    Json json = Json::object();
    for (const auto& [id, key] : keys) {
        QByteArray base64 = key.toBase64();
        json[id.toStdString()] = std::string(base64.constData(), static_cast<std::size_t>(base64.size()));
        wipe(base64);
    }
    std::string dumped = json.dump();
    QString text = QString::fromStdString(dumped);
    wipe(dumped);
    lockmere::json::wipeStrings(json);
    return text;
}

// Both strings are taken by value because the coroutine frame has to own them while the write is
// pending.
QCoro::Task<> writeSecret(QString entry, QString value) {
    co_await Platform::protectedStore().write(entry, value);
    wipe(value);
}

// Reads the stored map; none when absent or damaged.
QCoro::Task<std::optional<BiometricKeyService::KeyMap>> readStoredKeyMap() {
    auto text = co_await Platform::protectedStore().read(BiometricKeyService::keysEntry());
    // An absent entry and a damaged one look alike to callers, while an exception from the read
    // passes through to them.
    if (!text)
        co_return std::nullopt;
    auto keys = parseKeyMap(*text);
    wipe(*text);
    co_return keys;
}

}  // namespace

BiometricKeyService::BiometricKeyService() : proof_(std::make_shared<ProofSlot>()) {}

QCoro::Task<bool> BiometricKeyService::isEnabled() {
    const auto value = co_await Platform::protectedStore().read(enabledEntry());
    co_return value&&* value == trueText;
}

QCoro::Task<bool> BiometricKeyService::isBiometricAvailable() {
    auto& verification = Platform::userVerification();
    try {
        const bool deviceSupported = co_await verification.isDeviceSupported();
        const bool canCheck = co_await verification.canCheckBiometrics();
        co_return deviceSupported || canCheck;
    } catch (const UserVerificationException& e) {
        qCDebug(lcBiometric) << "isBiometricAvailable: platform error" << e.error().code;
        co_return false;
    }
}

// Not a coroutine itself: it hands a copy of the slot pointer to the static function, so the open
// prompt never touches this instance.
QCoro::Task<bool> BiometricKeyService::authenticate(QString reason) {
    return authenticateInto(proof_, std::move(reason));
}

QCoro::Task<bool> BiometricKeyService::authenticateInto(std::shared_ptr<ProofSlot> slot, QString reason) {
    VerificationPromptOptions options;
    // Not limited to biometrics, in line with isBiometricAvailable, which is satisfied by device
    // support alone.
    options.biometricOnly = false;
    options.sticky = true;
    options.useErrorDialogs = true;
    options.sensitiveTransaction = true;

    VerificationResult result;
    try {
        result = co_await Platform::userVerification().verify(reason, options);
    } catch (const UserVerificationException& e) {
        throw BiometricException(biometricErrorText(e.error()));
    }
    // A cancelled prompt is an ordinary false, while a failed one leaves the switch and raises the
    // same exception type as a platform error.
    switch (result.outcome) {
        case VerificationOutcome::passed:
            issueInto(*slot);
            co_return true;
        case VerificationOutcome::cancelled:
            co_return false;
        case VerificationOutcome::failed:
            break;
    }
    throw BiometricException(biometricErrorText(result.error));
}

// Replacing the slot's content invalidates the previous proof, since isSameProof then compares
// against a new token. The 32 random bytes become 44 base64 characters.
void BiometricKeyService::issueInto(ProofSlot& slot) {
    SecureBytes random = secureRandom().bytes(32);
    QByteArray base64 = random.toBase64();
    slot.last.emplace(QString::fromLatin1(base64), Clock::nowMs());
    wipe(base64);
}

BiometricAuthProof BiometricKeyService::issueAuthProof() {
    issueInto(*proof_);
    return *proof_->last;
}

std::optional<BiometricAuthProof> BiometricKeyService::recentAuthProof() {
    // A proof issued at 1,000 ms is returned up to and including 31,000 ms and dropped at 31,001.
    if (proof_->last && proof_->last->isValidAt(Clock::nowMs()))
        return proof_->last;
    proof_->last.reset();
    return std::nullopt;
}

QCoro::Task<std::optional<BiometricKeyService::KeyMap>> BiometricKeyService::loadKeys() {
    // Copied before the first wait. Everything after it uses this copy and static functions, so
    // the instance may be destroyed meanwhile.
    auto slot = proof_;
    // Checked before the prompt, so a user with biometric unlock off is not asked.
    if (!co_await isEnabled())
        co_return std::nullopt;
    if (!co_await authenticateInto(slot, defaultReason()))
        co_return std::nullopt;

    auto& store = Platform::protectedStore();
    if (auto text = co_await store.read(keysEntry())) {
        auto keys = parseKeyMap(*text);
        wipe(*text);
        if (keys)
            co_return keys;
        qCDebug(lcBiometric) << "loadKeys: damaged key map deleted";
        // Only the map goes; the enabled flag stays, because the single key may still unlock.
        co_await store.remove(keysEntry());
    }
    if (auto text = co_await store.read(legacyKeyEntry())) {
        auto key = decodeKey(*text);
        wipe(*text);
        if (key) {
            KeyMap keys;
            // The single key is wrapped in a map, so callers handle one result shape for both
            // storage forms.
            keys.emplace(QStringLiteral("default"), std::move(*key));
            co_return keys;
        }
        qCDebug(lcBiometric) << "loadKeys: damaged single key, biometric unlock switched off";
        co_await disable();
    }
    co_return std::nullopt;
}

// The enabled entry is not touched here or in mergeKeys; loadKeys ignores the map until that entry
// reads "true".
QCoro::Task<> BiometricKeyService::storeKeys(KeyMap keys) { co_await writeSecret(keysEntry(), serializeKeyMap(keys)); }

QCoro::Task<> BiometricKeyService::mergeKeys(KeyMap keys) {
    // A failed read passes on: writing only the new keys would drop the locked vaults' keys.
    KeyMap merged = (co_await readStoredKeyMap()).value_or(KeyMap{});
    // Incoming keys win: stored a and b merged with b and c give the old a and the new b and c.
    for (auto& [id, key] : keys)
        merged.insert_or_assign(id, std::move(key));
    co_await writeSecret(keysEntry(), serializeKeyMap(merged));
}

QCoro::Task<> BiometricKeyService::removeKey(QString vaultId) {
    auto stored = co_await readStoredKeyMap();
    // An unknown vault causes no write, and a damaged map is left for loadKeys to delete.
    if (!stored || stored->erase(vaultId) == 0)
        co_return;
    // Removing the last key writes an empty object rather than deleting the entry, so loadKeys
    // then returns an empty map and does not go on to the single key.
    co_await writeSecret(keysEntry(), serializeKeyMap(*stored));
}

QCoro::Task<> BiometricKeyService::disable() {
    auto& store = Platform::protectedStore();
    // The flag is written last: if a removal throws, "false" is not recorded while a key entry may
    // remain.
    co_await store.remove(legacyKeyEntry());
    co_await store.remove(keysEntry());
    co_await store.write(enabledEntry(), QStringLiteral("false"));
}

QCoro::Task<bool> BiometricKeyService::enable(SecureBytes key) {
    auto slot = proof_;
    if (!co_await isBiometricAvailable())
        throw BiometricException(
            QStringLiteral("Biometrische Authentifizierung ist auf diesem Gerät nicht verfügbar."));
    if (!co_await authenticateInto(slot, QStringLiteral("Biometrische Entsperrung für Lockmere aktivieren")))
        co_return false;
    // The key goes in before the flag, so a failed write does not switch the feature on without
    // its key. A stored map still takes precedence in loadKeys.
    co_await writeSecret(legacyKeyEntry(), encodeKey(key));
    co_await Platform::protectedStore().write(enabledEntry(), trueText);
    co_return true;
}

QCoro::Task<> BiometricKeyService::storeLegacyKeyWithProof(SecureBytes key, BiometricAuthProof proof) {
    // Checked and consumed before the first wait, so a proof can never serve two calls.
    auto& last = proof_->last;
    // A proof that does not match leaves the slot alone, so the genuine one can still be used; an
    // expired one is dropped below.
    if (!last || !last->isSameProof(proof))
        throw BiometricException(
            QStringLiteral("Biometrische Verifizierung erforderlich, bevor der Schluessel gespeichert werden kann."));
    if (!last->isValidAt(Clock::nowMs())) {
        last.reset();
        throw BiometricException(
            QStringLiteral("Biometrische Verifizierung abgelaufen. Bitte erneut authentifizieren."));
    }
    last.reset();
    co_await writeSecret(legacyKeyEntry(), encodeKey(key));
    co_await Platform::protectedStore().write(enabledEntry(), trueText);
}

QString biometricErrorText(const VerificationError& error) {
    namespace code = verification_error;
    if (error.code == code::notAvailable)
        return QStringLiteral("Biometrie ist auf diesem Gerät nicht verfügbar.");
    if (error.code == code::notEnrolled)
        return QStringLiteral(
            "Keine biometrischen Daten eingerichtet. Bitte richten Sie Fingerabdruck oder Gesichtserkennung in den "
            "Geräteeinstellungen ein.");
    if (error.code == code::lockedOut)
        return QStringLiteral("Zu viele fehlgeschlagene Versuche. Bitte warten Sie einen Moment.");
    if (error.code == code::permanentlyLockedOut)
        return QStringLiteral("Biometrie dauerhaft gesperrt. Bitte entsperren Sie das Gerät mit Ihrer PIN.");
    if (error.code == code::passcodeNotSet)
        return QStringLiteral("Kein Geräte-Sperrcode eingerichtet. Bitte richten Sie eine Bildschirmsperre ein.");
    // Codes not listed above show the platform's own message behind the German prefix.
    return QStringLiteral("Authentifizierung fehlgeschlagen: ") + error.message;
}

}  // namespace lockmere
