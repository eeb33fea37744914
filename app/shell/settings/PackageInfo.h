#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// The installed program's version, as the platform's package information gives it.
struct PackageInfo {
    QString version;      // "1.4.2"
    QString buildNumber;  // "17"
};

// Read from the application version "<version>+<build>" that the start-up sets; none when the
// program has no version set.
std::optional<PackageInfo> readPackageInfo();

// The operating system's version text as the platform reports it.
QString operatingSystemVersion();

}  // namespace lockmere
