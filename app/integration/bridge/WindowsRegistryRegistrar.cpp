/*
 * Makes the native messaging host known to the browsers: the manifest is written to a file first,
 * then each browser's key is pointed at it. A failed write ends the registration before any key is
 * touched, so no key is set to a manifest that this call could not write.
 */
#include "app/integration/bridge/WindowsRegistryRegistrar.h"

#include "app/integration/bridge/NativeHostManifest.h"
#include "app/integration/bridge/RegistryWriter.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSaveFile>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcRegistry, "lockmere.bridge")

}  // namespace

WindowsRegistryRegistrar::WindowsRegistryRegistrar(QString localAppData, std::shared_ptr<RegistryWriter> registry)
    : localAppData_(std::move(localAppData)), registry_(std::move(registry)) {}

// replace() works in place, hence the copy: "C:/Users/a/host.json" becomes "C:\Users\a\host.json".
QString WindowsRegistryRegistrar::manifestPath(const QString& hostProgram) const {
    return QString(hostProgram).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QStringList WindowsRegistryRegistrar::hostKeys() {
    const QString name = NativeHostManifest::hostName();
    return {QStringLiteral("Software\\Google\\Chrome\\NativeMessagingHosts\\") + name,
            QStringLiteral("Software\\Microsoft\\Edge\\NativeMessagingHosts\\") + name,
            QStringLiteral("Software\\BraveSoftware\\Brave-Browser\\NativeMessagingHosts\\") + name};
}

bool WindowsRegistryRegistrar::registerManifest(const QByteArray& manifest) {
    if (localAppData_.isEmpty() || !registry_)
        return false;
    // Qt paths use forward slashes; manifestPath() turns them back for the registry value.
    const QString folder = QDir::fromNativeSeparators(localAppData_) + QStringLiteral("/Lockmere");
    if (!QDir().mkpath(folder))
        return false;
    const QString path = folder + QLatin1Char('/') + NativeHostManifest::fileName();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on the
    // way leaves an earlier manifest as it was. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(manifest) != manifest.size() || !file.commit()) {
        qCDebug(lcRegistry).noquote() << "[BrowserBridge] native host manifest not written:" << path;
        return false;
    }
    const QString value = manifestPath(path);
    bool all = true;
    for (const QString& key : hostKeys()) {
        if (!registry_->setDefaultValue(key, value)) {
            qCDebug(lcRegistry).noquote() << "[BrowserBridge] registry key not set:" << key;
            all = false;
        }
    }
    return all;
}

}  // namespace lockmere
