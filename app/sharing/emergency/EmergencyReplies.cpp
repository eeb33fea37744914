/*
 * Helpers for talking to the emergency server: one accepts or rejects a reply, one escapes a path
 * segment, and one picks a share slot.
 */
#include "app/sharing/emergency/EmergencyReplies.h"

#include "app/sharing/emergency/EmergencyExceptions.h"

#include <QUrl>

#include <set>

namespace lockmere::emergency {

Json checkEmergencyResponse(const HttpReply& reply) {
    Json object;
    try {
        object = json::parse(reply.text());
    } catch (const std::exception&) {
        // Unparsable text becomes JSON null, so it fails the same object test as a valid array or
        // number.
        object = nullptr;
    }
    if (!object.is_object())
        throw EmergencyServiceException(QStringLiteral("Ungueltige Server-Antwort (Status %1).").arg(reply.status));
    const auto success = object.find("success");
    if (reply.status >= 200 && reply.status <= 299 && success != object.end() && success->is_boolean() &&
        success->get<bool>())
        return object;
    // Also reached with a 2xx status when "success" is missing, false or not a boolean.
    const std::optional<QString> error = json::optString(object, "error");
    throw EmergencyServiceException(error.value_or(QStringLiteral("Fehler (%1)").arg(reply.status)));
}

QString encodePathComponent(const QString& text) {
    // The listed characters are left as they are; "a/b@c" becomes "a%2Fb%40c".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

std::optional<int> chooseShareX(const QList<std::optional<int>>& heldXs, int n) {
    std::set<int> taken;
    // Known slots are entered first, so that an unknown one is not assumed to hold a number that
    // is really taken. For 1, unknown, 3 with n = 5, the unknown one gets 2 and the result is 4.
    // Values outside 1..n count as unknown.
    for (const auto& x : heldXs) {
        if (x && *x >= 1 && *x <= n)
            taken.insert(*x);
    }
    auto smallestFree = [&]() -> std::optional<int> {
        for (int x = 1; x <= n; ++x) {
            if (!taken.count(x))
                return x;
        }
        return std::nullopt;
    };
    for (const auto& x : heldXs) {
        if (x && *x >= 1 && *x <= n)
            continue;
        const auto assumed = smallestFree();
        if (!assumed)
            return std::nullopt;
        taken.insert(*assumed);
    }
    return smallestFree();
}

}  // namespace lockmere::emergency
