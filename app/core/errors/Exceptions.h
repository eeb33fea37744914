#pragma once

#include "app/core/model/EnumNames.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace lockmere {

// What went wrong, for the code that decides what to do or which text to show next. Callers
// choose by kind or class, never by the wording of a message.
enum class ErrorKind {
    unknown,
    wrongPassword,  // a password, key or code does not open the data
    locked,         // the vault is not unlocked (or was locked while the operation waited)
    notFound,       // the vault, file or entry asked for does not exist
    corrupt,        // stored or received data does not have the required form
    storage,        // reading, writing or deleting a file failed
    network,        // the other side could not be reached
    busy,           // the resource is held elsewhere; trying again later may succeed
    tooLarge,       // the data exceeds a size or count limit
    invalid,        // the request breaks a rule (a name too long, one vault too many)
    denied,         // the user has no access (not a member, access withdrawn)
};

template <>
struct EnumNames<ErrorKind> {
    static constexpr std::string_view type = "ErrorKind";
    static constexpr std::array<std::string_view, 11> values{"unknown",  "wrongPassword", "locked",  "notFound",
                                                             "corrupt",  "storage",       "network", "busy",
                                                             "tooLarge", "invalid",       "denied"};
};

// Base of every exception the program raises on purpose. `message()` is the finished German
// text a screen shows; `toString()` is the text form used when an error is wrapped or logged;
// `errorKind()` is what callers decide by.
class LockmereException : public std::exception {
public:
    explicit LockmereException(QString message, ErrorKind kind = ErrorKind::unknown)
        : message_(std::move(message)), kind_(kind) {}

    const QString& message() const noexcept { return message_; }
    ErrorKind errorKind() const noexcept { return kind_; }
    virtual QString className() const = 0;
    virtual QString toString() const { return className() + QStringLiteral(": ") + message_; }
    const char* what() const noexcept override {
        if (what_.empty())
            what_ = toString().toStdString();
        return what_.c_str();
    }

private:
    QString message_;
    ErrorKind kind_;
    mutable std::string what_;
};

#define LOCKMERE_SIMPLE_EXCEPTION(Name)                                      \
    class Name : public LockmereException {                                  \
    public:                                                                  \
        using LockmereException::LockmereException;                          \
        QString className() const override { return QStringLiteral(#Name); } \
    };

LOCKMERE_SIMPLE_EXCEPTION(VaultCryptoException)
LOCKMERE_SIMPLE_EXCEPTION(LocalStorageException)
LOCKMERE_SIMPLE_EXCEPTION(VaultServiceException)
LOCKMERE_SIMPLE_EXCEPTION(BiometricException)
LOCKMERE_SIMPLE_EXCEPTION(PasswordGeneratorException)
LOCKMERE_SIMPLE_EXCEPTION(CsvReadException)
LOCKMERE_SIMPLE_EXCEPTION(CsvImportException)
LOCKMERE_SIMPLE_EXCEPTION(KdbxImportException)
LOCKMERE_SIMPLE_EXCEPTION(AutofillException)
LOCKMERE_SIMPLE_EXCEPTION(TandrelCloudException)
LOCKMERE_SIMPLE_EXCEPTION(DropboxSyncException)
LOCKMERE_SIMPLE_EXCEPTION(GDriveSyncException)
LOCKMERE_SIMPLE_EXCEPTION(OneDriveSyncException)
// Failures of emergency access with a German text for the user; the two emergency exceptions
// below derive from it, so a handler of this class catches every emergency failure.
LOCKMERE_SIMPLE_EXCEPTION(EmergencyServiceException)

#undef LOCKMERE_SIMPLE_EXCEPTION

enum class KeyDerivationErrorReason { validationFailed, outOfMemory, timeout, unknown };

template <>
struct EnumNames<KeyDerivationErrorReason> {
    static constexpr std::string_view type = "KeyDerivationErrorReason";
    static constexpr std::array<std::string_view, 4> values{"validationFailed", "outOfMemory", "timeout", "unknown"};
};

class KeyDerivationException : public LockmereException {
public:
    KeyDerivationException(QString message, KeyDerivationErrorReason reason)
        : LockmereException(std::move(message), kindOfReason(reason)), reason_(reason) {}
    KeyDerivationErrorReason reason() const noexcept { return reason_; }
    QString className() const override { return QStringLiteral("KeyDerivationException"); }

    // Refused parameters (an empty password among them) are `invalid`, lack of memory is
    // `tooLarge`, a time-out `busy`.
    static constexpr ErrorKind kindOfReason(KeyDerivationErrorReason reason) noexcept {
        switch (reason) {
            case KeyDerivationErrorReason::validationFailed:
                return ErrorKind::invalid;
            case KeyDerivationErrorReason::outOfMemory:
                return ErrorKind::tooLarge;
            case KeyDerivationErrorReason::timeout:
                return ErrorKind::busy;
            case KeyDerivationErrorReason::unknown:
                break;
        }
        return ErrorKind::unknown;
    }

private:
    KeyDerivationErrorReason reason_;
};

// Both are TandrelCloudExceptions, so a handler of the base class also catches them.
class TandrelCloudAccessRevokedException : public TandrelCloudException {
public:
    using TandrelCloudException::TandrelCloudException;
    QString className() const override { return QStringLiteral("TandrelCloudAccessRevokedException"); }
};

class TandrelCloudConflictException : public TandrelCloudException {
public:
    TandrelCloudConflictException(QString message, std::optional<qint64> serverLastModified)
        : TandrelCloudException(std::move(message)), serverLastModified_(serverLastModified) {}
    std::optional<qint64> serverLastModified() const noexcept { return serverLastModified_; }
    QString className() const override { return QStringLiteral("TandrelCloudConflictException"); }
    QString toString() const override {
        return className() + QStringLiteral(": ") + message() + QStringLiteral(" (serverLastModified=") +
               (serverLastModified_ ? QString::number(*serverLastModified_) : QStringLiteral("null")) +
               QStringLiteral(")");
    }

private:
    std::optional<qint64> serverLastModified_;
};

// An HTTP error status of the sync API; its kind follows the status (404 not found, 413 too
// large, 401/403 denied).
class SyncApiException : public LockmereException {
public:
    SyncApiException(QString message, int statusCode)
        : LockmereException(std::move(message), kindOfStatus(statusCode)), status_(statusCode) {}
    int statusCode() const noexcept { return status_; }
    QString className() const override { return QStringLiteral("SyncApiException"); }
    QString toString() const override { return QStringLiteral("SyncApiException(%1): ").arg(status_) + message(); }

    static constexpr ErrorKind kindOfStatus(int status) noexcept {
        switch (status) {
            case 401:
            case 403:
                return ErrorKind::denied;
            case 404:
                return ErrorKind::notFound;
            case 413:
                return ErrorKind::tooLarge;
            default:
                return ErrorKind::unknown;
        }
    }

private:
    int status_;
};

enum class EmergencyKeypairError { wrongMasterPassword, localBlobCorrupt };

template <>
struct EnumNames<EmergencyKeypairError> {
    static constexpr std::string_view type = "EmergencyKeypairError";
    static constexpr std::array<std::string_view, 2> values{"wrongMasterPassword", "localBlobCorrupt"};
};

// The emergency backend could not be reached (no connection, time-out, broken exchange).
class EmergencyNetworkException : public EmergencyServiceException {
public:
    explicit EmergencyNetworkException(QString message)
        : EmergencyServiceException(std::move(message), ErrorKind::network) {}
    QString className() const override { return QStringLiteral("EmergencyNetworkException"); }
};

// The stored emergency private key does not open with the typed master password, or is damaged.
class EmergencyKeypairException : public EmergencyServiceException {
public:
    EmergencyKeypairException(QString message, EmergencyKeypairError kind)
        : EmergencyServiceException(std::move(message), kind == EmergencyKeypairError::wrongMasterPassword
                                                            ? ErrorKind::wrongPassword
                                                            : ErrorKind::corrupt),
          kind_(kind) {}
    EmergencyKeypairError kind() const noexcept { return kind_; }
    QString className() const override { return QStringLiteral("EmergencyKeypairException"); }
    QString toString() const override {
        return QStringLiteral("EmergencyKeypairException(") + enumName(kind_) + QStringLiteral("): ") + message();
    }

private:
    EmergencyKeypairError kind_;
};

// Text form of any error, as used when a message appends "the error's text".
inline QString errorText(const std::exception& e) {
    if (auto* own = dynamic_cast<const LockmereException*>(&e))
        return own->toString();
    return QString::fromUtf8(e.what());
}

}  // namespace lockmere
