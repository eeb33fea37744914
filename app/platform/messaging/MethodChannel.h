#pragma once

#include "app/platform/messaging/ChannelMessenger.h"
#include "app/platform/messaging/StandardMethodCodec.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace lockmere {

// Nothing on the native side handles the channel.
class MissingNativeHandlerError : public std::runtime_error {
public:
    explicit MissingNativeHandlerError(const QString& channel)
        : std::runtime_error("no native handler on " + channel.toStdString()) {}
};

// An error answer of the other side (or, thrown by a call handler, the error to answer with).
class MethodCallError : public std::runtime_error {
public:
    MethodCallError(QString code, std::optional<QString> message, standard_codec::Value details = nullptr)
        : std::runtime_error((code + QStringLiteral(": ") + message.value_or(QString())).toStdString()),
          code_(std::move(code)),
          message_(std::move(message)),
          details_(std::move(details)) {}
    const QString& code() const { return code_; }
    const std::optional<QString>& message() const { return message_; }
    const standard_codec::Value& details() const { return details_; }

private:
    QString code_;
    std::optional<QString> message_;
    standard_codec::Value details_;
};

// A named channel of method calls in both directions, in the standard method encoding: the
// application answers the native side's calls with its handler and calls the native side's
// methods. Everything runs on the UI thread.
class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelMessenger& messenger = ChannelMessenger::instance());

    const QString& name() const { return name_; }

    // Answers incoming calls: the handler's value is the result; a MethodCallError it throws is
    // answered as that error, any other exception as the error "error" with its text. A call
    // that cannot be decoded is answered with the error "bad-call". An empty handler removes it.
    using CallHandler =
        std::function<standard_codec::Value(const QString& method, const standard_codec::Value& arguments)>;
    void setMethodCallHandler(CallHandler handler);

    // Calls `method` on the native side; `done` receives the result, or the error
    // (MissingNativeHandlerError, MethodCallError, std::runtime_error for an unreadable answer).
    using Done = std::function<void(std::optional<standard_codec::Value> result, std::exception_ptr error)>;
    void invokeMethod(const QString& method, const standard_codec::Value& arguments, Done done);

private:
    QString name_;
    ChannelMessenger& messenger_;
};

}  // namespace lockmere
