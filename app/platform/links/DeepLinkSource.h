#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QUrl>

#include <optional>

namespace lockmere {

// Where links reach the program: the link it was started with (asked for once) and the links
// that arrive while it runs (a second start hands them over). One per environment; start-up
// feeds it, the root view listens.
class DeepLinkSource : public QObject {
    Q_OBJECT
public:
    // The current environment's source.
    static DeepLinkSource& instance();

    // The link of the program's own start, handed out once.
    std::optional<QUrl> takeInitialLink() { return std::exchange(initial_, std::nullopt); }
    void setInitialLink(std::optional<QUrl> link) { initial_ = std::move(link); }
    // A link that arrived while the program runs. Before anyone listens (the start-up is not
    // through yet) it takes the place of the start's own link: the latest one is handled.
    void deliver(const QUrl& link) {
        if (!isSignalConnected(QMetaMethod::fromSignal(&DeepLinkSource::linkReceived))) {
            initial_ = link;
            return;
        }
        emit linkReceived(link);
    }

signals:
    void linkReceived(const QUrl& link);

private:
    std::optional<QUrl> initial_;
};

}  // namespace lockmere
