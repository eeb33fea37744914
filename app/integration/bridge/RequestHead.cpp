#include "app/integration/bridge/RequestHead.h"

namespace lockmere {

std::optional<RequestHead> parseRequestHead(const QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    RequestHead head;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // The first line is the request line; header names are compared without regard to case.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().compare("origin", Qt::CaseInsensitive) == 0)
            head.origins.append(line.mid(colon + 1).trimmed());
    }
    return head;
}

}  // namespace lockmere
