/*
 * Splits the application version at its first plus sign: "1.4.2+17" gives version "1.4.2" and
 * build number "17", while "1.4.2" alone leaves the build number empty.
 */
#include "app/shell/settings/PackageInfo.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace lockmere {

std::optional<PackageInfo> readPackageInfo() {
    const QString text = QCoreApplication::applicationVersion().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return PackageInfo{text, QString()};
    return PackageInfo{text.left(plus), text.mid(plus + 1)};
}

QString operatingSystemVersion() { return QSysInfo::kernelVersion(); }

}  // namespace lockmere
