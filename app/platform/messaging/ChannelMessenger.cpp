#include "app/platform/messaging/ChannelMessenger.h"

#include "app/platform/messaging/StandardMessageCodec.h"

#include <QDebug>

namespace lockmere {

ChannelMessenger& ChannelMessenger::instance() {
    static ChannelMessenger messenger;
    return messenger;
}

void ChannelMessenger::setHandler(const QString& channel, Handler handler) {
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

bool ChannelMessenger::hasHandler(const QString& channel) const { return handlers_.contains(channel); }

bool ChannelMessenger::send(const QString& channel, const QByteArray& message) {
    auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd())
        return false;
    // A copy: the handler may replace or remove itself while it runs.
    Handler handler = *it;
    handler(message);
    return true;
}

TextMessageChannel::TextMessageChannel(QString name, ChannelMessenger& messenger)
    : name_(std::move(name)), messenger_(messenger) {}

void TextMessageChannel::setMessageHandler(std::function<void(const QString& text)> handler) {
    if (!handler) {
        messenger_.setHandler(name_, {});
        return;
    }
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
