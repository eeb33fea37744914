#pragma once

#include <QString>

#include <stdexcept>

namespace lockmere {

// A failed download or installer start. The message is for the log; the update dialog shows
// its own fixed text for every failure.
class UpdateException : public std::runtime_error {
public:
    explicit UpdateException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

}  // namespace lockmere
