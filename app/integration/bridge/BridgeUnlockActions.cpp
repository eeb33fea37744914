/*
 * Answers the bridge's unlock requests, by password or by stored biometric key, and turns each
 * outcome into a reply. A password request is checked against the lockout, its text is taken out
 * of the parameters, and tryPassword() then queues on a mutex, asks the vault and records the
 * outcome in the lockout before the next attempt gets its turn. The biometric path raises the
 * window, tries the stored key map and falls back to the single legacy key; it neither reads nor
 * changes the lockout. loadLockoutState() has to finish first if a lockout from an earlier run is
 * to count.
 */
#include "app/integration/bridge/BridgeUnlockActions.h"

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/crypto/SecureBytes.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/time/Clock.h"
#include "app/integration/bridge/BridgeUnlockVault.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"
#include "app/platform/ui/PlatformUi.h"
#include "app/platform/ui/WindowManager.h"

#include <QLoggingCategory>
#include <QTimer>

#include <qcorotimer.h>

#include <stdexcept>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcUnlock, "lockmere.bridge")

const QString kBiometricFailed = QStringLiteral("Biometrie fehlgeschlagen");

BridgeUnlockResult unlocked() {
    BridgeUnlockResult result;
    result.data["success"] = true;
    result.unlocked = true;
    return result;
}

BridgeUnlockResult biometricFailed() {
    BridgeUnlockResult result;
    result.data["success"] = false;
    result.data["error"] = json::toStd(kBiometricFailed);
    return result;
}

// Strict standard base64 (padding required); none for anything else.
std::optional<SecureBytes> decodeKey(QString text) {
    // toLatin1() turns characters outside Latin-1 into '?', which is not in the base64 alphabet,
    // so such text fails in the decoder.
    QByteArray latin = text.toLatin1();
    wipe(text);
    std::optional<SecureBytes> key;
    // Qt's decoder accepts missing padding, so the length is tested here: "QUI=" (4 characters)
    // gives the two bytes "AB", while "QUI" (3) is refused. Empty text passes this test and is
    // refused for decoding to nothing.
    if (latin.size() % 4 == 0) {
        auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty())
            key = SecureBytes::fromByteArray(decoded.decoded);
        wipe(decoded.decoded);
    }
    wipe(latin);
    return key;
}

}  // namespace

BridgeUnlockActions::BridgeUnlockActions(std::shared_ptr<BridgeUnlockVault> vault, BiometricKeyService* biometric,
                                         WindowToFront windowToFront)
    : vault_(std::move(vault)), biometric_(biometric), windowToFront_(std::move(windowToFront)) {}

QCoro::Task<void> BridgeUnlockActions::loadLockoutState() { co_await lockout_.load(); }

// The refusal leaves `failure` unset, so it travels in a success envelope whose data describes the
// lockout. None means the attempt may go on.
std::optional<BridgeUnlockResult> BridgeUnlockActions::refusedByLockout() const {
    const std::optional<qint64> seconds = lockout_.secondsLeft(Clock::nowMs());
    if (!seconds)
        return std::nullopt;
    BridgeUnlockResult result;
    result.data = BridgeLockout::lockedOutData(*seconds);
    return result;
}

QCoro::Task<BridgeUnlockResult> BridgeUnlockActions::unlock(Json params) {
    if (auto refused = refusedByLockout())
        co_return *refused;
    const Json* value = json::find(params, "password");
    if (value && !value->is_string())
        throw std::invalid_argument("password of the wrong type");
    // Answered before tryPassword(), so a missing or empty password does not count as a failed
    // attempt.
    if (!value || value->get_ref<const std::string&>().empty()) {
        BridgeUnlockResult result;
        result.failure = QStringLiteral("Passwort fehlt");
        co_return result;
    }
    // `value` points into `params`: the text has to be copied out before the next line wipes it in
    // place.
    QString password = json::toQString(value->get_ref<const std::string&>());
    wipe(params["password"].get_ref<std::string&>());
    BridgeUnlockResult result = co_await tryPassword(std::move(password));
    co_return result;
}

QCoro::Task<BridgeUnlockResult> BridgeUnlockActions::tryPassword(QString password) {
    // The guard lives until the coroutine ends, past recordSuccess() or recordFailure(), so the
    // next attempt in the queue sees the updated count.
    AsyncMutex::Guard turn = co_await passwordAttempts_.lock();
    // Earlier attempts may have started a lockout while this one waited.
    if (auto refused = refusedByLockout()) {
        wipe(password);
        co_return *refused;
    }
    // A catch block cannot contain co_await, so this flag carries the outcome out of the try and
    // the lockout is updated afterwards. Any std::exception from the vault counts as a failed
    // attempt, whatever its cause.
    bool opened = false;
    ++attemptsRunning_;
    try {
        co_await vault_->unlockWithPassword(password);
        opened = true;
    } catch (const std::exception& e) {
        logFailure(lcUnlock(), QStringLiteral("[BrowserBridge] unlock"), e);
    }
    --attemptsRunning_;
    wipe(password);
    if (opened) {
        co_await lockout_.recordSuccess();
        co_return unlocked();
    }
    co_await lockout_.recordFailure(Clock::nowMs());
    BridgeUnlockResult result;
    result.data["success"] = false;
    result.data["error"] = "Falsches Passwort";
    result.data["attemptsLeft"] = BridgeLockout::attemptsLeft(lockout_.failedAttempts());
    co_return result;
}

QCoro::Task<BridgeUnlockResult> BridgeUnlockActions::unlockBiometric() {
    if (!biometric_) {
        BridgeUnlockResult result;
        result.failure = QStringLiteral("Biometrie nicht verfuegbar");
        co_return result;
    }
    // A window that cannot be raised is logged and does not stop the unlock.
    if (windowToFront_) {
        try {
            co_await windowToFront_();
        } catch (const std::exception& e) {
            logFailure(lcUnlock(), QStringLiteral("[BrowserBridge] raising the window"), e);
        }
    }
    try {
        std::optional<BiometricKeyService::KeyMap> keys = co_await biometric_->loadKeys();
        if (keys && !keys->empty()) {
            const QString id = vault_->currentVaultId().value_or(QStringLiteral("default"));
            auto it = keys->find(id);
            // Without a key for the current vault the first key of the map is tried. The reference
            // points into `keys`, so the map must stay unchanged until openWithKey() has ended.
            const SecureBytes& key = it != keys->end() ? it->second : keys->begin()->second;
            // The exception is held back so that the keys are zeroed on success and failure alike.
            // Rethrown, it reaches the outer catch, which logs it and lets biometricFailed()
            // answer.
            std::exception_ptr failure;
            try {
                co_await vault_->openWithKey(key);
                co_await vault_->unlockWithStoredKeys(*keys);
            } catch (...) {
                failure = std::current_exception();
            }
            zeroFillKeys(*keys);
            if (failure)
                std::rethrow_exception(failure);
            co_return unlocked();
        }
        std::optional<SecureBytes> legacy = co_await loadLegacyBiometricKey();
        if (!legacy)
            co_return biometricFailed();
        co_await vault_->openWithKey(*legacy);
        co_return unlocked();
    } catch (const std::exception& e) {
        logFailure(lcUnlock(), QStringLiteral("[BrowserBridge] biometric unlock"), e);
    }
    co_return biometricFailed();
}

QCoro::Task<std::optional<SecureBytes>> BridgeUnlockActions::loadLegacyBiometricKey() {
    if (!co_await BiometricKeyService::isEnabled())
        co_return std::nullopt;
    // The user confirms first; when that fails, the stored key is not even read.
    if (!co_await biometric_->authenticate())
        co_return std::nullopt;
    std::optional<QString> text = co_await Platform::protectedStore().read(BiometricKeyService::legacyKeyEntry());
    if (!text)
        co_return std::nullopt;
    // Text that does not decode would fail again on the next try, so biometric unlocking is
    // switched off.
    std::optional<SecureBytes> key = decodeKey(std::move(*text));
    if (!key)
        co_await BiometricKeyService::disable();
    co_return key;
}

QCoro::Task<void> BridgeUnlockActions::raiseProgramWindow() {
    try {
        WindowManager& window = PlatformUi::windowManager();
        if (window.isMinimized())
            window.restore();
        window.show();
        window.setAlwaysOnTop(true);
        window.focus();
    } catch (const std::exception& e) {
        logFailure(lcUnlock(), QStringLiteral("[BrowserBridge] raising the window"), e);
        co_return;
    }
    // The wait gives control back to the event loop instead of blocking it. The window manager is
    // fetched anew afterwards, not held across the wait.
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(100);
    co_await pause;
    try {
        PlatformUi::windowManager().setAlwaysOnTop(false);
    } catch (const std::exception& e) {
        logFailure(lcUnlock(), QStringLiteral("[BrowserBridge] releasing the window"), e);
    }
}

}  // namespace lockmere
