#pragma once

#include <QString>

#include <stdexcept>

namespace lockmere {

// Failure of the KeePass reader. `wrongKey`: the password does not open the database;
// `corrupted`: the file is damaged or not a database (integrity checks, structure);
// `unsupported`: a well-formed file this reader refuses (version, cipher, parameters beyond
// its limits); `tooLarge`: contents beyond the import's limits, found while reading (the
// message is the reason alone, e.g. "Ein Eintrag hat mehr als 1000 eigene Felder."). The
// message is German and names the cause.
class KdbxReaderError : public std::runtime_error {
public:
    enum class Kind { wrongKey, corrupted, unsupported, tooLarge };

    KdbxReaderError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}

    Kind kind() const noexcept { return kind_; }
    const QString& message() const noexcept { return message_; }

    static KdbxReaderError corrupted(const QString& message) { return {Kind::corrupted, message}; }
    static KdbxReaderError unsupported(const QString& message) { return {Kind::unsupported, message}; }
    static KdbxReaderError tooLarge(const QString& message) { return {Kind::tooLarge, message}; }

private:
    Kind kind_;
    QString message_;
};

}  // namespace lockmere
