#pragma once

#include "app/core/model/EnumNames.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace lockmere {

// Base of every exception the program raises on purpose. `message()` is the finished German
// text a screen shows; `toString()` is the text form used when an error is wrapped or logged.
class LockmereException : public std::exception {
public:
    explicit LockmereException(QString message) : message_(std::move(message)) {}

    const QString& message() const noexcept { return message_; }
    virtual QString className() const = 0;
    virtual QString toString() const { return className() + QStringLiteral(": ") + message_; }
    const char* what() const noexcept override {
        if (what_.empty())
            what_ = toString().toStdString();
        return what_.c_str();
    }

private:
    QString message_;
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
LOCKMERE_SIMPLE_EXCEPTION(EmergencyServiceException)
LOCKMERE_SIMPLE_EXCEPTION(EmergencyNetworkException)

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
        : LockmereException(std::move(message)), reason_(reason) {}
    KeyDerivationErrorReason reason() const noexcept { return reason_; }
    QString className() const override { return QStringLiteral("KeyDerivationException"); }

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

class SyncApiException : public LockmereException {
public:
    SyncApiException(QString message, int statusCode) : LockmereException(std::move(message)), status_(statusCode) {}
    int statusCode() const noexcept { return status_; }
    QString className() const override { return QStringLiteral("SyncApiException"); }
    QString toString() const override { return QStringLiteral("SyncApiException(%1): ").arg(status_) + message(); }

private:
    int status_;
};

enum class EmergencyKeypairError { wrongMasterPassword, localBlobCorrupt };

template <>
struct EnumNames<EmergencyKeypairError> {
    static constexpr std::string_view type = "EmergencyKeypairError";
    static constexpr std::array<std::string_view, 2> values{"wrongMasterPassword", "localBlobCorrupt"};
};

class EmergencyKeypairException : public LockmereException {
public:
    EmergencyKeypairException(QString message, EmergencyKeypairError kind)
        : LockmereException(std::move(message)), kind_(kind) {}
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
