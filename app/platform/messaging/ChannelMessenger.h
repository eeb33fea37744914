#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace lockmere {

// Routes messages between the native side and the application by channel name. The sender
// hands over encoded bytes for a channel; the application installs one handler per channel, and
// the native side (a platform component, or a test) may install one per channel for messages
// the application sends it. A message for a channel that has no handler yet is dropped, not kept
// for later. Messages may carry a reply callback (method channels). Everything runs on the UI
// thread.
class ChannelMessenger {
public:
    using Handler = std::function<void(const QByteArray& message)>;
    // The encoded answer; none when no handler took the message.
    using Reply = std::function<void(std::optional<QByteArray> answer)>;
    using ReplyingHandler = std::function<void(const QByteArray& message, const Reply& reply)>;

    // The current environment's messenger.
    static ChannelMessenger& instance();

    // Installs `handler` for `channel`, replacing an earlier one; an empty handler removes it.
    void setHandler(const QString& channel, Handler handler);
    bool hasHandler(const QString& channel) const;

    // Delivers `message` to the channel's handler at once; false when the channel has none.
    bool send(const QString& channel, const QByteArray& message);

    // The application's handler that answers (method channels); replaces a one-way handler.
    void setReplyingHandler(const QString& channel, ReplyingHandler handler);
    // Native side to application with an answer: `reply` gets none when the channel has no
    // handler, an empty answer from a one-way handler.
    void send(const QString& channel, const QByteArray& message, const Reply& reply);

    // The native side's handler of a channel; an empty handler removes it.
    void setNativeHandler(const QString& channel, ReplyingHandler handler);
    // Application to native side: `reply` gets none when the native side has no handler.
    void sendToNative(const QString& channel, const QByteArray& message, const Reply& reply);

private:
    QHash<QString, ReplyingHandler> handlers_;
    QHash<QString, ReplyingHandler> nativeHandlers_;
};

// A named channel carrying texts in the standard message encoding.
class TextMessageChannel {
public:
    explicit TextMessageChannel(QString name, ChannelMessenger& messenger = ChannelMessenger::instance());

    const QString& name() const { return name_; }

    // Installs the handler for decoded texts; messages that are not one text are logged and
    // ignored. An empty handler removes it.
    void setMessageHandler(std::function<void(const QString& text)> handler);

    // Sends `text` encoded; false when nobody listens on the channel.
    bool send(const QString& text);

private:
    QString name_;
    ChannelMessenger& messenger_;
};

}  // namespace lockmere
