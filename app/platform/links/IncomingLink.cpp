/*
 * Filters outside text down to a link the program may handle, checking size and bytes before the
 * URL parser sees them; the argument scan returns the first link that passes.
 */
#include "app/platform/links/IncomingLink.h"

namespace lockmere {

std::optional<QUrl> acceptIncomingLink(QByteArrayView text) {
    if (text.isEmpty() || text.size() > maxLinkBytes)
        return std::nullopt;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F)
            return std::nullopt;
    }
    // The loop lets through just bytes 0x21 to 0x7E, so Latin-1 decoding maps each one to the same
    // character.
    const QUrl url(QString::fromLatin1(text.data(), text.size()), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("lockmere") && scheme != QLatin1String("https"))
        return std::nullopt;
    // No credentials, and for the own scheme no port: nothing of the kind is ever sent.
    if (!url.userInfo().isEmpty() || (scheme == QLatin1String("lockmere") && url.port() != -1))
        return std::nullopt;
    return url;
}

std::optional<QUrl> linkFromArguments(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // UTF-8 never takes fewer bytes than the string has UTF-16 units, so such an argument
        // would be refused anyway; skipping it avoids the conversion.
        if (argument.size() > maxLinkBytes)
            continue;
        if (std::optional<QUrl> link = acceptIncomingLink(argument.toUtf8()))
            return link;
    }
    return std::nullopt;
}

}  // namespace lockmere
