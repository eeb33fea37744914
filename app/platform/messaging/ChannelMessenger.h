#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

namespace lockmere {

// Routes one-way messages between the native shell side and the application by channel name.
// The sender hands over encoded bytes for a channel; the application installs one handler per
// channel. A message for a channel that has no handler yet is dropped, not kept for later.
// Everything runs on the UI thread.
class ChannelMessenger {
public:
    using Handler = std::function<void(const QByteArray& message)>;

    static ChannelMessenger& instance();

    // Installs `handler` for `channel`, replacing an earlier one; an empty handler removes it.
    void setHandler(const QString& channel, Handler handler);
    bool hasHandler(const QString& channel) const;

    // Delivers `message` to the channel's handler at once; false when the channel has none.
    bool send(const QString& channel, const QByteArray& message);

private:
    QHash<QString, Handler> handlers_;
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
