#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace lockmere {

// The parts of an HTTP request head the bridge decides on before a WebSocket upgrade.
struct RequestHead {
    QList<QByteArray> origins;  // the values of every Origin header, trimmed, in order
};

// Reads the head at the start of `buffer` (up to the blank line). None while the head is not
// complete yet.
std::optional<RequestHead> parseRequestHead(const QByteArray& buffer);

}  // namespace lockmere
