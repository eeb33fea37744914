/*
 * Turns a host path and a list of extension ids into the manifest's JSON text, and checks the form
 * of an id. build() takes the ids unchecked, so the caller filters them with isExtensionId()
 * first.
 */
#include "app/integration/bridge/NativeHostManifest.h"

#include "app/core/model/Json.h"

namespace lockmere {

QByteArray NativeHostManifest::build(const QString& hostPath, const QStringList& extensionIds) {
    Json manifest = Json::object();
    manifest["name"] = json::toStd(hostName());
    manifest["description"] = "Lockmere Password Manager - Native Messaging Host";
    manifest["path"] = json::toStd(hostPath);
    manifest["type"] = "stdio";
    // Starting from an array keeps "allowed_origins" an empty list, not null, when there are no
    // ids.
    Json origins = Json::array();
    for (const QString& id : extensionIds)
        origins.push_back(json::toStd(QStringLiteral("chrome-extension://") + id + QLatin1Char('/')));
    manifest["allowed_origins"] = std::move(origins);
    return QByteArray::fromStdString(manifest.dump(2));
}

bool NativeHostManifest::isExtensionId(const QString& id) {
    if (id.size() != 32)
        return false;
    for (const QChar c : id) {
        if (c < QLatin1Char('a') || c > QLatin1Char('p'))
            return false;
    }
    return true;
}

}  // namespace lockmere
