/*
 * Reads and changes go to one QSettings object. Each change is synced to storage at once, and the
 * settings file is then narrowed to its owner.
 */
#include "app/platform/SettingsPreferences.h"

#include <QFile>

#include <sys/stat.h>

namespace lockmere {

SettingsPreferences::SettingsPreferences()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tandrel"),
                                            QStringLiteral("Lockmere"))) {}

SettingsPreferences::SettingsPreferences(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

namespace {

// The settings file holds tokens and vault names: only the owner reads it.
void narrowToOwner(const QSettings& settings) {
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(settings.fileName());
    struct stat st {};
    // Only a regular file with group or other bits is changed: 0644 & 0077 leaves 0044, so it
    // becomes 0600, while 0600 leaves 0 and is kept.
    if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0)
        ::chmod(path.constData(), 0600);
#else
    Q_UNUSED(settings);
#endif
}

}  // namespace

std::optional<QVariant> SettingsPreferences::value(const QString& key) const {
    if (!settings_->contains(key))
        return std::nullopt;
    return settings_->value(key);
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    // The sync must come first: it writes the file whose mode is narrowed next, which may not
    // exist before the first change.
    settings_->sync();
    narrowToOwner(*settings_);
}

void SettingsPreferences::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
    narrowToOwner(*settings_);
}

}  // namespace lockmere
