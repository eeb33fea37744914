#pragma once

#include <QByteArray>
#include <QList>

namespace lockmere {

// Whether a WebSocket upgrade may go ahead, judged by the request's Origin headers (all of
// them, in order): none is allowed (native clients send none); one must be the built-in
// Chromium extension or a Firefox extension (moz-extension:// and a UUID), one trailing "/"
// aside; an empty one, two of them or anything else is refused.
bool isAllowedOrigin(const QList<QByteArray>& originHeaders);

}  // namespace lockmere
