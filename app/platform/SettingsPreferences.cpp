#include "app/platform/SettingsPreferences.h"

namespace lockmere {

SettingsPreferences::SettingsPreferences()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tandrel"),
                                            QStringLiteral("Lockmere"))) {}

SettingsPreferences::SettingsPreferences(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<QVariant> SettingsPreferences::value(const QString& key) const {
    if (!settings_->contains(key))
        return std::nullopt;
    return settings_->value(key);
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    settings_->sync();
}

void SettingsPreferences::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
}

}  // namespace lockmere
