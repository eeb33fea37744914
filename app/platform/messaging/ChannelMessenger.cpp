/*
 * Keeps two separate tables of handlers by channel name, one for messages to the application and
 * one for messages to the native side, and calls the matching handler directly within the send.
 * Handlers are stored in the replying form, so one-way ones are wrapped first and both kinds share
 * one delivery path. The text channel sits on top, encoding and decoding strings.
 */
#include "app/platform/messaging/ChannelMessenger.h"

#include "app/platform/Environment.h"
#include "app/platform/messaging/StandardMessageCodec.h"

#include <QDebug>

namespace lockmere {

ChannelMessenger& ChannelMessenger::instance() { return Environment::current().part<ChannelMessenger>(); }

void ChannelMessenger::setHandler(const QString& channel, Handler handler) {
    if (!handler) {
        handlers_.remove(channel);
        return;
    }
    handlers_.insert(channel, [handler = std::move(handler)](const QByteArray& message, const Reply& reply) {
        // The empty answer goes out after the handler returns and tells the sender the message was
        // taken, unlike the nullopt given when the channel has no handler.
        handler(message);
        reply(QByteArray());
    });
}

void ChannelMessenger::setReplyingHandler(const QString& channel, ReplyingHandler handler) {
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

bool ChannelMessenger::hasHandler(const QString& channel) const { return handlers_.contains(channel); }

bool ChannelMessenger::send(const QString& channel, const QByteArray& message) {
    if (!handlers_.contains(channel))
        return false;
    // The result is settled before delivery, so it stays true even if the handler removes itself
    // during the call.
    send(channel, message, [](const std::optional<QByteArray>&) {});
    return true;
}

void ChannelMessenger::send(const QString& channel, const QByteArray& message, const Reply& reply) {
    auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd()) {
        reply(std::nullopt);
        return;
    }
    // A copy: the handler may replace or remove itself while it runs.
    ReplyingHandler handler = *it;
    handler(message, reply);
}

void ChannelMessenger::setNativeHandler(const QString& channel, ReplyingHandler handler) {
    if (handler)
        nativeHandlers_.insert(channel, std::move(handler));
    else
        nativeHandlers_.remove(channel);
}

void ChannelMessenger::sendToNative(const QString& channel, const QByteArray& message, const Reply& reply) {
    auto it = nativeHandlers_.constFind(channel);
    if (it == nativeHandlers_.constEnd()) {
        reply(std::nullopt);
        return;
    }
    // Copied for the same reason as in `send`: changing the table entry during the call must not
    // destroy the running function.
    ReplyingHandler handler = *it;
    handler(message, reply);
}

TextMessageChannel::TextMessageChannel(QString name, ChannelMessenger& messenger)
    : name_(std::move(name)), messenger_(messenger) {}

void TextMessageChannel::setMessageHandler(std::function<void(const QString& text)> handler) {
    if (!handler) {
        messenger_.setHandler(name_, {});
        return;
    }
    // Captures the name by value and not the channel object, so the handler keeps working after
    // the TextMessageChannel is gone.
    messenger_.setHandler(name_, [name = name_, handler = std::move(handler)](const QByteArray& message) {
        const auto text = StandardMessageCodec::decodeText(message);
        if (!text) {
            qWarning().noquote() << "[" + name + "] message ignored: not a text value";
            return;
        }
        handler(*text);
    });
}

bool TextMessageChannel::send(const QString& text) {
    return messenger_.send(name_, StandardMessageCodec::encodeText(text));
}

}  // namespace lockmere
