/*
 * Declares a preference store that owns its QSettings object and passes reads and changes on to
 * it.
 */
#pragma once

#include "app/platform/Preferences.h"

#include <QSettings>

#include <memory>

namespace lockmere {

// Preferences backed by QSettings (the user's configuration folder).
class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();
    // Keeps the values in the given INI file, apart from the user's own settings.
    explicit SettingsPreferences(const QString& iniFile);

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace lockmere
