#pragma once

#include "app/shell/settings/SettingsSelection.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <functional>

class QDialog;
class QLabel;
class QVBoxLayout;

namespace lockmere {

class BiometricKeyService;
class SettingsSwitchTile;
class SettingsTile;
class ThemeController;
class VaultOperations;

// What the settings tab uses besides the vault, biometric and theme services: dialogs and
// screens of other parts of the program, the crash reporter and the updater. The routes set
// every hook; an empty one (in tests) leaves the row in place and its tap does nothing (the
// update check reports that the update server gave no answer).
struct SettingsTabHooks {
    // "Recovery-Code": the recovery settings dialog for the vault service.
    std::function<QDialog*(QWidget* parent)> recoverySettingsDialog;
    // "Kategorien verwalten": the category editor; `onSaved` rebuilds the tab.
    std::function<QDialog*(QWidget* parent, std::function<void()> onSaved)> categoryEditorDialog;
    // "Emergency Contacts" / "Emergency Invites": the screens pushed as new pages.
    std::function<QWidget*()> emergencyContactsScreen;
    std::function<QWidget*()> emergencyInvitesScreen;
    // Browser extension section: the row's subtitle ("Nicht gestartet" when empty), read once
    // when the tab is made, and its tap.
    std::function<QString()> browserBridgeStatus;
    std::function<void(QWidget* context)> showBrowserBridgeStatus;
    // Data section: the export choices and the backup of all vaults.
    std::function<void(QWidget* context)> exportVault;
    std::function<void(QWidget* context)> backupAllVaults;
    // Privacy: the crash reporter's flag and its setter (which stores the preference
    // `crash_reporter.enabled`); empty: the preference is read and written here.
    std::function<bool()> crashReportsEnabled;
    std::function<QCoro::Task<void>(bool)> setCrashReportsEnabled;
    // Info: asks the update endpoint for a newer version; none when it gave no answer, else
    // whether a newer one exists. `showUpdate` opens the update dialog for it.
    std::function<QCoro::Task<std::optional<bool>>()> checkForNewerVersion;
    std::function<QCoro::Task<void>(QWidget* context)> showUpdateDialog;
};

// The home shell's fourth tab "Einstellungen": the vault's security values, biometric unlock,
// master password and recovery code, emergency access, vaults and sharing, sync, data,
// appearance, categories, desktop behaviour, crash reports, feedback, about, updates and the
// immediate lock. It follows every change notification of the vault service.
class SettingsTab : public Page {
    Q_OBJECT
public:
    SettingsTab(VaultOperations& vaults, BiometricKeyService& biometric, ThemeController& theme,
                SettingsTabHooks hooks = {}, QWidget* parent = nullptr);
    ~SettingsTab() override;

    // Rows by title (the title as shown; for the vault row "Aktiver Tresor: ..." its start).
    SettingsTile* tile(const QString& titleStart) const;
    SettingsSwitchTile* switchTile(const QString& title) const;
    QWidget* statusLine() const { return statusLine_; }
    QWidget* warningBox() const { return warningBox_; }
    const SettingsSelection& selection() const { return selection_; }

    QString appVersionText() const { return appVersionText_; }
    bool biometricAvailable() const { return biometricAvailable_; }
    bool biometricEnabled() const { return biometricEnabled_; }
    bool crashReportsEnabled() const { return crashReportsEnabled_; }
    bool securityStatusFailed() const { return securityStatusFailed_; }
    bool checkingSecurityStatus() const { return checkingSecurityStatus_; }
    bool autoUpdateCheck() const { return autoUpdateCheck_; }
    bool isUpdateCheckRunning() const { return updateCheckRunning_; }

    QCoro::Task<void> refreshSecurityStatus();
    QCoro::Task<void> setBiometricUnlock(bool value);
    QCoro::Task<void> chooseAutoLockMinutes();
    QCoro::Task<void> chooseClipboardSeconds();
    QCoro::Task<void> chooseThemeMode();
    QCoro::Task<void> openChangeMasterPassword();
    QCoro::Task<void> openRecoverySettings();
    QCoro::Task<void> openCategoryEditor();
    QCoro::Task<void> showAboutInfo();
    QCoro::Task<void> checkForUpdateManually();
    QCoro::Task<void> setCrashReports(bool value);
    void openVaultManager();
    void saveStartMinimizedSetting(bool value);
    void setAutoUpdateCheck(bool value);
    void loadAppVersion();

    static QString startMinimizedKey() { return QStringLiteral("desktop_start_minimized_to_tray"); }
    static QString autoUpdateCheckKey() { return QStringLiteral("auto_update_check"); }
    static QString crashReportsKey() { return QStringLiteral("crash_reporter.enabled"); }

private:
    QCoro::Task<void> checkBiometric();
    // The rows of the tab, top to bottom.
    void buildContent();
    void buildStatusLine(QVBoxLayout* layout, QWidget* content);
    void buildWarningBox(QVBoxLayout* layout, QWidget* content);
    void buildSecuritySection(QVBoxLayout* layout, QWidget* content);
    void buildLinkSections(QVBoxLayout* layout);
    void buildLookSections(QVBoxLayout* layout);
    void buildDesktopAndPrivacySections(QVBoxLayout* layout, QWidget* content);
    void buildInfoSection(QVBoxLayout* layout, QWidget* content);
    void addSection(QVBoxLayout* layout, const QString& title, bool first = false);
    SettingsTile* addTile(QVBoxLayout* layout, char16_t icon, const QString& title, const QString& subtitle,
                          std::function<void()> action, std::optional<QColor> titleColor = std::nullopt);
    void refreshFromVault();
    void showSecurityStatus();
    void loadStartMinimizedSetting();
    void loadAutoUpdateCheck();
    void pushRoute(const QString& route);
    void pushScreen(QWidget* screen);

    QPointer<VaultOperations> vaults_;
    BiometricKeyService& biometric_;
    QPointer<ThemeController> theme_;
    SettingsTabHooks hooks_;
    SettingsSelection selection_;

    QString appVersionText_ = QStringLiteral("—");
    bool biometricAvailable_ = false;
    bool biometricEnabled_ = false;
    bool crashReportsEnabled_ = true;
    bool securityStatusFailed_ = false;
    bool checkingSecurityStatus_ = true;
    bool startMinimized_ = false;
    bool startMinimizedLoaded_ = false;
    bool autoUpdateCheck_ = true;
    bool updateCheckRunning_ = false;

    QWidget* statusLine_ = nullptr;
    QWidget* warningBox_ = nullptr;
    SettingsTile* autoLock_ = nullptr;
    SettingsTile* clipboard_ = nullptr;
    SettingsSwitchTile* biometricRow_ = nullptr;
    SettingsTile* recovery_ = nullptr;
    SettingsTile* bridge_ = nullptr;
    SettingsTile* vaultsRow_ = nullptr;
    SettingsTile* sharing_ = nullptr;
    SettingsTile* backup_ = nullptr;
    SettingsTile* appearance_ = nullptr;
    SettingsTile* categories_ = nullptr;
    SettingsSwitchTile* startMinimizedRow_ = nullptr;
    SettingsSwitchTile* crashRow_ = nullptr;
    SettingsTile* about_ = nullptr;
    SettingsTile* update_ = nullptr;
    SettingsSwitchTile* autoUpdateRow_ = nullptr;
};

}  // namespace lockmere
