#pragma once

#include <QString>

#include <stdexcept>

namespace lockmere {

// Failure of the KeePass reader. `wrongKey`: the password does not open the database;
// `corrupted`: the file is damaged or not a database (integrity checks, structure);
// `unsupported`: a well-formed file this reader refuses (version, cipher, parameters beyond
// its limits). The message is German and names the cause.
class KdbxReaderError : public std::runtime_error {
public:
    enum class Kind { wrongKey, corrupted, unsupported };

    KdbxReaderError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}

    Kind kind() const noexcept { return kind_; }
    const QString& message() const noexcept { return message_; }

    static KdbxReaderError corrupted(const QString& message) { return {Kind::corrupted, message}; }
    static KdbxReaderError unsupported(const QString& message) { return {Kind::unsupported, message}; }

private:
    Kind kind_;
    QString message_;
};

}  // namespace lockmere
