/*
 * Judges a WebSocket upgrade by its Origin headers: their number first, then the one value, by
 * exact comparison for Chromium or by pattern for Firefox.
 */
#include "app/integration/bridge/OriginRule.h"

#include "app/integration/bridge/BridgeConfig.h"

#include <QRegularExpression>

namespace lockmere {

bool isAllowedOrigin(const QList<QByteArray>& originHeaders) {
    if (originHeaders.isEmpty())
        return true;
    // Two Origin headers leave open which one a check would see: refused.
    if (originHeaders.size() > 1)
        return false;
    QByteArray origin = originHeaders.front();
    if (origin.endsWith('/'))
        origin.chop(1);
    static const QByteArray chromePrefix = "chrome-extension://";
    if (origin.startsWith(chromePrefix))
        return origin == chromePrefix + bridge_config::kChromeExtensionId.toLatin1();
    // "\z" matches at the very end only, whereas "$" would also accept a newline after the UUID.
    static const QRegularExpression firefox(QStringLiteral(
        "\\Amoz-extension://[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return firefox.match(QString::fromLatin1(origin)).hasMatch();
}

}  // namespace lockmere
