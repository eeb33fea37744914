#pragma once

#include <QByteArray>
#include <QString>

namespace lockmere {

// Puts the native-messaging host manifest where the browsers look for it. Never throws.
class NativeHostRegistrar {
public:
    virtual ~NativeHostRegistrar() = default;
    // How the manifest's "path" spells the host program's path on this platform.
    virtual QString manifestPath(const QString& hostProgram) const { return hostProgram; }
    // True when the manifest was written and registered for every browser; a browser that
    // fails does not keep the others from being registered.
    virtual bool registerManifest(const QByteArray& manifest) = 0;
};

}  // namespace lockmere
