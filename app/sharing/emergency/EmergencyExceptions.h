#pragma once

#include "app/core/errors/Exceptions.h"
#include "app/core/model/EnumNames.h"

#include <QString>

namespace lockmere {

// Failures of emergency access with a German text for the user. The two below derive from it,
// so a screen that catches EmergencyServiceException shows every one of them.
class EmergencyServiceException : public LockmereException {
public:
    using LockmereException::LockmereException;
    QString className() const override { return QStringLiteral("EmergencyServiceException"); }
};

// The backend could not be reached (no connection, time-out, broken exchange).
class EmergencyNetworkException : public EmergencyServiceException {
public:
    using EmergencyServiceException::EmergencyServiceException;
    QString className() const override { return QStringLiteral("EmergencyNetworkException"); }
};

enum class EmergencyKeypairError { wrongMasterPassword, localBlobCorrupt };

template <>
struct EnumNames<EmergencyKeypairError> {
    static constexpr std::string_view type = "EmergencyKeypairError";
    static constexpr std::array<std::string_view, 2> values{"wrongMasterPassword", "localBlobCorrupt"};
};

// The stored private key does not open with the typed master password, or is damaged.
class EmergencyKeypairException : public EmergencyServiceException {
public:
    EmergencyKeypairException(QString message, EmergencyKeypairError kind)
        : EmergencyServiceException(std::move(message)), kind_(kind) {}
    EmergencyKeypairError kind() const noexcept { return kind_; }
    QString className() const override { return QStringLiteral("EmergencyKeypairException"); }
    QString toString() const override {
        return QStringLiteral("EmergencyKeypairException(") + enumName(kind_) + QStringLiteral("): ") + message();
    }

private:
    EmergencyKeypairError kind_;
};

}  // namespace lockmere
