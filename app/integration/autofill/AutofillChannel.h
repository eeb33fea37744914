#pragma once

#include "app/core/model/Json.h"

#include <QString>

#include <qcorotask.h>

#include <stdexcept>

namespace lockmere {

// The method channel "net.tandrel.lockmere/autofill" to a native autofill component. The
// desktop shell provides none, so the program runs without a channel; a platform that has a
// native side installs one.
class AutofillChannel {
public:
    virtual ~AutofillChannel() = default;
    // Sends one call and waits for its answer; `arguments` stays valid until then (the caller
    // wipes the secrets in it afterwards). Fails with `MissingNativeHandler` when nothing listens
    // on the native side and with `AutofillPlatformError` when it answers with an error.
    virtual QCoro::Task<void> invoke(QString method, const Json& arguments) = 0;
};

class MissingNativeHandler : public std::runtime_error {
public:
    MissingNativeHandler() : std::runtime_error("no native autofill handler") {}
};

class AutofillPlatformError : public std::runtime_error {
public:
    explicit AutofillPlatformError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

}  // namespace lockmere
