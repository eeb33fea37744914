/*
 * Turns method calls into encoded messages and back. Incoming calls are decoded and passed to the
 * handler, whose return value or exception becomes the encoded reply. Outgoing calls go to the
 * native side, and the answer reaches the callback either as a result or as an exception pointer.
 */
#include "app/platform/messaging/MethodChannel.h"

namespace lockmere {

MethodChannel::MethodChannel(QString name, ChannelMessenger& messenger)
    : name_(std::move(name)), messenger_(messenger) {}

void MethodChannel::setMethodCallHandler(CallHandler handler) {
    if (!handler) {
        messenger_.setReplyingHandler(name_, {});
        return;
    }
    // Captures just the handler, so the installed function does not depend on this object staying
    // alive.
    messenger_.setReplyingHandler(name_, [handler = std::move(handler)](const QByteArray& message,
                                                                        const ChannelMessenger::Reply& reply) {
        const auto call = standard_codec::decodeMethodCall(message);
        if (!call) {
            reply(standard_codec::encodeError(QStringLiteral("bad-call"), QStringLiteral("Unreadable method call")));
            return;
        }
        try {
            reply(standard_codec::encodeSuccess(handler(call->method, call->arguments)));
        } catch (const MethodCallError& e) {
            // Keeps the handler's own code and details, whereas other standard exceptions are
            // reduced to the code "error" with their what() text.
            reply(standard_codec::encodeError(e.code(), e.message(), e.details()));
        } catch (const std::exception& e) {
            reply(standard_codec::encodeError(QStringLiteral("error"), QString::fromUtf8(e.what())));
        }
    });
}

void MethodChannel::invokeMethod(const QString& method, const standard_codec::Value& arguments, Done done) {
    messenger_.sendToNative(
        name_, standard_codec::encodeMethodCall(method, arguments),
        [name = name_, done = std::move(done)](std::optional<QByteArray> answer) {
            if (!answer) {
                // The messenger passes nullopt when the channel has no native handler; an answer
                // that arrives but can't be decoded is reported separately below.
                done(std::nullopt, std::make_exception_ptr(MissingNativeHandlerError(name)));
                return;
            }
            auto envelope = standard_codec::decodeEnvelope(*answer);
            if (!envelope) {
                done(std::nullopt,
                     std::make_exception_ptr(std::runtime_error("unreadable answer on " + name.toStdString())));
                return;
            }
            if (!envelope->success) {
                done(std::nullopt, std::make_exception_ptr(MethodCallError(envelope->code, envelope->message,
                                                                           std::move(envelope->details))));
                return;
            }
            // The null exception pointer marks success; the failure paths above each pass nullopt
            // with a set one.
            done(std::move(envelope->result), nullptr);
        });
}

}  // namespace lockmere
