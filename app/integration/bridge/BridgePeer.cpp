/*
 * Watches one connection with two timers and a pair of token buckets. The token deadline runs from
 * construction until tokenShown or closing stops it. The idle timer serves three waits in turn:
 * silence before a ping, the grace for an answer, and the grace for a requested close. A missed
 * deadline ends in onGone_, while an overspent budget is only reported to the caller of charge.
 */
#include "app/integration/bridge/BridgePeer.h"

#include "app/core/time/Clock.h"
#include "app/integration/bridge/BridgeLimits.h"

#include <QWebSocket>

#include <algorithm>
#include <chrono>

namespace lockmere {

using std::chrono::milliseconds;

BridgePeer::BridgePeer(QWebSocket* socket, Timers& timers, std::function<void()> onGone)
    : QObject(socket),
      socket_(socket),
      onGone_(std::move(onGone)),
      tokenDeadline_(timers.create([this] { onGone_(); })),
      idle_(timers.create([this] { onIdle(); })),
      messages_(static_cast<double>(bridge_limits::kMessageBurst)),
      characters_(static_cast<double>(bridge_limits::kCharacterBurst)),
      refilledAtMs_(Clock::nowMs()) {
    tokenDeadline_->start(milliseconds(bridge_limits::kTokenDeadlineMs));
    idle_->start(milliseconds(bridge_limits::kIdlePingMs));
}

BridgePeer::~BridgePeer() = default;

void BridgePeer::tokenShown() { tokenDeadline_->stop(); }

void BridgePeer::heard() {
    // A late frame must not replace the 5 s close grace with a new 60 s idle wait.
    if (closing_)
        return;
    pinged_ = false;
    idle_->start(milliseconds(bridge_limits::kIdlePingMs));
}

bool BridgePeer::charge(qsizetype characters) {
    const qint64 now = Clock::nowMs();
    // If the clock steps back, nothing is refilled and refilledAtMs_ stays, so no time is credited
    // twice.
    const double seconds = static_cast<double>(std::max<qint64>(0, now - refilledAtMs_)) / 1000.0;
    refilledAtMs_ = std::max(refilledAtMs_, now);
    messages_ = std::min(static_cast<double>(bridge_limits::kMessageBurst),
                         messages_ + seconds * static_cast<double>(bridge_limits::kMessagesPerSecond));
    characters_ = std::min(static_cast<double>(bridge_limits::kCharacterBurst),
                           characters_ + seconds * static_cast<double>(bridge_limits::kCharactersPerSecond));
    // Deducted even when the result is false, so a debt must be refilled first: half a second
    // restores 10 messages.
    messages_ -= 1;
    characters_ -= static_cast<double>(characters);
    return messages_ >= 0 && characters_ >= 0;
}

void BridgePeer::closing() {
    closing_ = true;
    tokenDeadline_->stop();
    idle_->start(milliseconds(bridge_limits::kCloseGraceMs));
}

void BridgePeer::onIdle() {
    // A silent peer is thus given up after 60 s plus 30 s.
    if (closing_ || pinged_ || socket_->state() != QAbstractSocket::ConnectedState) {
        onGone_();
        return;
    }
    pinged_ = true;
    socket_->ping();
    idle_->start(milliseconds(bridge_limits::kPongGraceMs));
}

}  // namespace lockmere
