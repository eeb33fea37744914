/*
 * Joins the steps of registering the native host: find the program, gather the extension ids,
 * build the manifest and hand it to the registrar. registerNativeHost() runs them in that order
 * and reports the result as a bool. The object keeps only its two folders and the registrar, so
 * files are looked up afresh on each run.
 */
#include "app/integration/bridge/NativeHostRegistration.h"

#include "app/core/errors/FailureLog.h"
#include "app/core/storage/VaultPaths.h"
#include "app/integration/bridge/BridgeConfig.h"
#include "app/integration/bridge/BrowserFolderRegistrar.h"
#include "app/integration/bridge/NativeHostManifest.h"
#include "app/integration/bridge/NativeHostRegistrar.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <exception>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcNativeHost, "lockmere.bridge")

}  // namespace

QString NativeHostRegistration::hostProgramName() {
#ifdef Q_OS_WIN
    return QStringLiteral("lockmere_native_host.exe");
#else
    return QStringLiteral("lockmere_native_host");
#endif
}

NativeHostRegistration::NativeHostRegistration(QString programFolder, QString vaultFolder,
                                               std::shared_ptr<NativeHostRegistrar> registrar)
    : programFolder_(std::move(programFolder)),
      vaultFolder_(std::move(vaultFolder)),
      registrar_(std::move(registrar)) {}

NativeHostRegistration NativeHostRegistration::forThisProgram() {
    // applicationDirPath() needs the QCoreApplication to exist, so this is called after the
    // application object is made.
    return NativeHostRegistration(QCoreApplication::applicationDirPath(), vaultBaseDirectory(),
                                  std::make_shared<BrowserFolderRegistrar>());
}

std::optional<QString> NativeHostRegistration::findNativeHostExecutable() const {
    if (programFolder_.isEmpty())
        return std::nullopt;
    // The order decides: a host beside the program wins over one in the extension's folder.
    const QString candidates[] = {
        programFolder_ + QLatin1Char('/') + hostProgramName(),
        programFolder_ + QStringLiteral("/../browser_extension/native_host/") + hostProgramName(),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

QStringList NativeHostRegistration::loadExtensionIds() const {
    // The built-in id goes in before the file is opened, so the early return below still yields a
    // usable list.
    QStringList ids{bridge_config::kChromeExtensionId};
    QFile file(vaultFolder_ + QStringLiteral("/.bridge_ext_ids"));
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    // An id cut off at the byte limit has fewer than 32 characters, so the form check below drops
    // it.
    const QString text = QString::fromUtf8(file.read(kMaxIdsFileBytes));
    int taken = 0;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!NativeHostManifest::isExtensionId(line)) {
            qCDebug(lcNativeHost).noquote() << "[BrowserBridge] .bridge_ext_ids: not an extension id, skipped";
            continue;
        }
        // The count is compared before it is raised: the 256th id finds 255 and is taken, the
        // 257th finds 256 and ends the loop. Skipped lines do not count, repeated ids do, and with
        // the built-in id the list holds at most 257.
        if (taken++ == kMaxExtraIds)
            break;
        ids << line;
    }
    return ids;
}

bool NativeHostRegistration::registerNativeHost() const {
    try {
        const std::optional<QString> host = findNativeHostExecutable();
        if (!host || !registrar_)
            return false;
        // The registrar spells the path for its platform before the manifest is built, as build()
        // writes it unchanged.
        const QByteArray manifest = NativeHostManifest::build(registrar_->manifestPath(*host), loadExtensionIds());
        return registrar_->registerManifest(manifest);
    } catch (const std::exception& e) {
        logFailure(lcNativeHost(), QStringLiteral("[BrowserBridge] native host registration"), e);
        return false;
    }
}

}  // namespace lockmere
