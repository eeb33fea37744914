#pragma once

#include "app/platform/time/Timers.h"

#include <QObject>

#include <functional>
#include <memory>

class QWebSocket;

namespace lockmere {

// What the bridge keeps for one WebSocket connection besides the protocol: the deadline to show
// the session token, the check that the peer still answers, and its message budget. The
// socket's child, so its timers go with the socket and never while one of them fires.
class BridgePeer : public QObject {
    Q_OBJECT
public:
    // `onGone` runs when the peer missed a deadline: the bridge then drops the connection.
    BridgePeer(QWebSocket* socket, Timers& timers, std::function<void()> onGone);
    ~BridgePeer() override;

    // The peer showed the valid token: its token deadline ends.
    void tokenShown();
    // The peer sent a frame (a message or a pong): it is there.
    void heard();
    // Charges one message of `characters` characters; false when the budget is overspent.
    bool charge(qsizetype characters);
    // The connection was asked to close: it is dropped if the peer does not finish it soon.
    void closing();
    bool isClosing() const { return closing_; }

private:
    void onIdle();

    QWebSocket* socket_;
    std::function<void()> onGone_;
    std::unique_ptr<Timer> tokenDeadline_;
    std::unique_ptr<Timer> idle_;
    bool pinged_ = false;
    bool closing_ = false;
    // Token buckets, refilled by the program clock.
    double messages_;
    double characters_;
    qint64 refilledAtMs_;
};

}  // namespace lockmere
