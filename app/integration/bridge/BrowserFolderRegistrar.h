#pragma once

#include "app/integration/bridge/NativeHostRegistrar.h"

#include <QStringList>

namespace lockmere {

// Linux: Chromium-family browsers read per-user host manifests from a folder under their
// configuration folder; the same manifest goes into each of them (Chrome, Chromium, Edge,
// Brave). Files are written owner-only; missing folders are made owner-only.
class BrowserFolderRegistrar : public NativeHostRegistrar {
public:
    // `configHome`: the user's configuration folder; empty means $XDG_CONFIG_HOME when that is
    // an absolute path, else ~/.config.
    explicit BrowserFolderRegistrar(QString configHome = QString());

    bool registerManifest(const QByteArray& manifest) override;

    // The browsers' host folders, in registration order.
    QStringList hostFolders() const;

private:
    QString configHome_;
};

}  // namespace lockmere
