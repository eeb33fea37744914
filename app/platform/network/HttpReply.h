#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace lockmere {

// One HTTP reply as the backend clients use it: status, headers and body.
struct HttpReply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (case-insensitive), or none.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // The body as text in the charset the Content-Type declares; without one, UTF-8 for
    // "application/json" and ISO-8859-1 otherwise.
    QString text() const;
    // The body text decoded as JSON; malformed JSON throws nlohmann::json::parse_error.
    nlohmann::ordered_json json() const;
};

}  // namespace lockmere
