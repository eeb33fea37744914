#pragma once

#include "app/integration/bridge/NativeHostRegistrar.h"

#include <QStringList>

#include <memory>

namespace lockmere {

class RegistryWriter;

// Windows: the manifest goes to <LOCALAPPDATA>\Lockmere, and the host key of Chrome, Edge and
// Brave under the current user's hive gets the manifest's full path as its default value.
// Every key is tried even when one fails; keys already set stay set.
class WindowsRegistryRegistrar : public NativeHostRegistrar {
public:
    // `localAppData`: the value of LOCALAPPDATA (empty when it is not set).
    WindowsRegistryRegistrar(QString localAppData, std::shared_ptr<RegistryWriter> registry);

    // Windows programs take backslashes.
    QString manifestPath(const QString& hostProgram) const override;
    bool registerManifest(const QByteArray& manifest) override;

    static QStringList hostKeys();

private:
    QString localAppData_;
    std::shared_ptr<RegistryWriter> registry_;
};

}  // namespace lockmere
