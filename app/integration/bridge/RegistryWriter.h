#pragma once

#include <QString>

namespace lockmere {

// The current user's registry hive on Windows, through the registry API (no program is run).
class RegistryWriter {
public:
    virtual ~RegistryWriter() = default;
    // Sets the default value of `key` (a path under HKEY_CURRENT_USER, created when missing) to
    // `value` as REG_SZ; false when that fails.
    virtual bool setDefaultValue(const QString& key, const QString& value) = 0;
};

}  // namespace lockmere
