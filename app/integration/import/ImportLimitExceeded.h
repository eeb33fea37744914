#pragma once

#include <QString>

#include <stdexcept>

namespace lockmere {

// An import stopped at a limit while its file was read; `message` is the whole German text
// for the user ("Import zu groß: … Es wurde nichts importiert.").
class ImportLimitExceeded : public std::runtime_error {
public:
    explicit ImportLimitExceeded(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

}  // namespace lockmere
