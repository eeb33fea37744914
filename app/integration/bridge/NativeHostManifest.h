#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lockmere {

// The native-messaging host manifest that tells a Chromium-family browser which program to
// start for the extension and which extensions may talk to it.
class NativeHostManifest {
public:
    static QString hostName() { return QStringLiteral("net.tandrel.lockmere"); }
    static QString fileName() { return hostName() + QStringLiteral(".json"); }

    // UTF-8 JSON indented by two spaces: "name", "description", "path" (`hostPath` as given),
    // "type" "stdio" and "allowed_origins" ("chrome-extension://<id>/" per id, in order).
    static QByteArray build(const QString& hostPath, const QStringList& extensionIds);

    // Whether `id` has the form of a Chromium extension id: 32 letters from a to p.
    static bool isExtensionId(const QString& id);
};

}  // namespace lockmere
