#pragma once

#include <QString>

#include <stdexcept>

namespace lockmere {

// Text that does not have the required form (a recovery code with a wrong word or checksum,
// a malformed one-time-code secret). Its text is the English message alone.
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

}  // namespace lockmere
