/*
 * Builds the settings page and keeps its rows in step with the vault service, the theme and the
 * stored preferences. The constructor builds the sections first, then connects the change signals
 * and loads the remaining values into the finished rows. Texts about the vault go through
 * refreshFromVault(), which takes a new snapshot; the biometric row and the status boxes go
 * through showSecurityStatus(), which only reads flags. Clicks start coroutines through
 * runDetached(), push a route or call a hook. Coroutines that touch the tab after waiting check a
 * QPointer to it first, since the tab can be destroyed while they are suspended.
 */
#include "app/shell/settings/SettingsTab.h"

#include "app/core/async/Detached.h"
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/ShellLog.h"
#include "app/shell/frame/AppRoutes.h"
#include "app/shell/password/ChangeMasterPasswordDialog.h"
#include "app/shell/settings/PackageInfo.h"
#include "app/shell/settings/SettingsOptionSheets.h"
#include "app/shell/settings/SettingsTexts.h"
#include "app/shell/settings/SettingsTile.h"
#include "app/shell/vaults/BiometricKeyUpdate.h"
#include "app/shell/vaults/VaultManagerSheet.h"
#include "app/shell/vaults/VaultOperations.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/dialogs/OptionSheetRow.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/theme/ThemeController.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageColumn.h"
#include "app/ui/widgets/ProgressCircle.h"
#include "app/ui/widgets/SectionLabel.h"
#include "app/ui/widgets/ToggleSwitch.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// How long this page's snackbars stay, in milliseconds: 4000 is four seconds.
constexpr int kSettingsMessageMs = 4000;

namespace glyph {
// These code points lie in the Unicode private use area (U+E000 to U+F8FF), so they have a shape
// only in an icon font. A label that shows one directly must set AppFonts::icon(), as the warning
// box does.
constexpr char16_t contentPasteOff = 0xe4f8;
constexpr char16_t lockReset = 0xeade;
constexpr char16_t groupAdd = 0xe7f0;
constexpr char16_t markUnread = 0xe159;
constexpr char16_t extension = 0xe87b;
constexpr char16_t share = 0xe80d;
constexpr char16_t sync = 0xe627;
constexpr char16_t fileUpload = 0xe2c6;
constexpr char16_t fileDownload = 0xe2c4;
constexpr char16_t backup = 0xe864;
constexpr char16_t palette = 0xe40a;
constexpr char16_t category = 0xe574;
constexpr char16_t minimize = 0xe931;
constexpr char16_t bugReport = 0xe868;
constexpr char16_t warning = 0xe002;
}  // namespace glyph

}  // namespace

// The order matters: the crash report flag must be known before buildContent(), which copies it
// into its switch, while the load functions at the end write into rows that buildContent()
// creates.
SettingsTab::SettingsTab(VaultOperations& vaults, BiometricKeyService& biometric, ThemeController& theme,
                         SettingsTabHooks hooks, QWidget* parent)
    : Page(QStringLiteral("Einstellungen"), parent),
      vaults_(&vaults),
      biometric_(biometric),
      theme_(&theme),
      hooks_(std::move(hooks)) {
    setBackVisible(false);
    selection_ = settingsSelection(vaults);
    // A hook, when given, replaces the stored preference as the source. setCrashReports() makes
    // the same kind of choice when writing, so both hooks should be supplied together or reading
    // and writing use different places.
    if (hooks_.crashReportsEnabled) {
        crashReportsEnabled_ = hooks_.crashReportsEnabled();
    } else {
        try {
            crashReportsEnabled_ = Platform::preferences().boolean(crashReportsKey()).value_or(true);
        } catch (...) {
            // A preference that cannot be read counts the same as one that was never stored:
            // reports are on.
            crashReportsEnabled_ = true;
        }
    }
    buildContent();
    connect(&vaults, &VaultOperations::changed, this, &SettingsTab::refreshFromVault);
    // chooseThemeMode() does not touch the row itself; the subtitle follows the controller's
    // signal, so a theme change made elsewhere shows up here too.
    connect(&theme, &ThemeController::changed, this, [this] {
        if (theme_)
            appearance_->setSubtitle(themeModeLabel(theme_->themeMode()));
    });

    loadAppVersion();
    loadStartMinimizedSetting();
    loadAutoUpdateCheck();
    // The biometric queries are asynchronous, so the page is already complete when their answers
    // arrive. Until then the progress line is shown.
    runDetached(refreshSecurityStatus(), QStringLiteral("refreshSecurityStatus"));
}

SettingsTab::~SettingsTab() = default;

// The first section gets no divider, since there is nothing above it to separate. The others get 8
// pixels on either side of the line.
void SettingsTab::addSection(QVBoxLayout* layout, const QString& title, bool first) {
    if (!first) {
        auto* divider = new QFrame;
        divider->setProperty("divider", true);
        layout->addSpacing(8);
        layout->addWidget(divider);
        layout->addSpacing(8);
    }
    layout->addWidget(new SectionLabel(title, std::nullopt, SectionLabel::settingsSpacing()));
}

// Returns the tile so that callers can keep a pointer to rows whose text changes later. Callers
// with fixed texts ignore the result.
SettingsTile* SettingsTab::addTile(QVBoxLayout* layout, char16_t icon, const QString& title, const QString& subtitle,
                                   std::function<void()> action, std::optional<QColor> titleColor) {
    auto* tile = new SettingsTile(icon, title, subtitle, std::move(titleColor));
    // The tab is the context object, so an action that captures it is disconnected when the tab is
    // destroyed.
    connect(tile, &QAbstractButton::clicked, this, std::move(action));
    layout->addWidget(tile);
    return tile;
}

// The calls run in the order in which the sections appear on the page. Every builder must have run
// before the two refresh calls at the end, because those use the row pointers without checking
// them for null.
void SettingsTab::buildContent() {
    const PageColumn column = PageColumn::create(QMargins(0, 8, 0, 0), 0);
    QWidget* content = column.content;
    QVBoxLayout* layout = column.layout;
    buildStatusLine(layout, content);
    buildWarningBox(layout, content);
    buildSecuritySection(layout, content);
    buildLinkSections(layout);
    buildLookSections(layout);
    buildDesktopAndPrivacySections(layout, content);
    buildInfoSection(layout, content);
    layout->addSpacing(48);
    layout->addStretch(1);
    // Wrapped texts need the height for the width they get.
    QSizePolicy policy = content->sizePolicy();
    policy.setHeightForWidth(true);
    content->setSizePolicy(policy);
    setBody(column.scroll);

    // Several rows were created with empty titles or subtitles; this first call fills them in
    // before the page is shown.
    refreshFromVault();
    showSecurityStatus();
}

void SettingsTab::buildStatusLine(QVBoxLayout* layout, QWidget* content) {
    // Security status: a progress line while it is read, a warning when reading failed.
    statusLine_ = new QWidget(content);
    auto* statusLayout = new QHBoxLayout(statusLine_);
    statusLayout->setContentsMargins(16, 8, 16, 8);
    statusLayout->setSpacing(12);
    statusLayout->addWidget(new ProgressCircle(16, statusLine_));
    auto* statusText = new QLabel(QStringLiteral("Sicherheits-Status wird geprueft..."), statusLine_);
    statusText->setProperty("role", QStringLiteral("secondary"));
    statusLayout->addWidget(statusText, 1);
    layout->addWidget(statusLine_);
}

// The box sits in a holder widget that supplies the outer margins. showSecurityStatus() shows and
// hides the holder rather than the box, so no empty gap remains when there is no warning.
void SettingsTab::buildWarningBox(QVBoxLayout* layout, QWidget* content) {
    warningBox_ = new QFrame(content);
    // The style sheet selects by this name. A rule without a selector would also pass the border
    // and background on to the labels inside.
    warningBox_->setObjectName(QStringLiteral("securityWarning"));
    warningBox_->setStyleSheet(QStringLiteral("#securityWarning { background: %1; border: 1px solid %2;"
                                              " border-radius: 12px; }")
                                   .arg(cssColor(withOpacity(ThemeColors::of(this).warning, 0.15)),
                                        cssColor(withOpacity(ThemeColors::of(this).warning, 0.5))));
    auto* warningLayout = new QHBoxLayout(warningBox_);
    warningLayout->setContentsMargins(12, 12, 12, 12);
    warningLayout->setSpacing(12);
    auto* warningIcon = new QLabel(glyphText(glyph::warning), warningBox_);
    warningIcon->setFont(AppFonts::icon(22));
    warningIcon->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                   .arg(cssColor(ThemeColors::of(this).warning)));
    warningLayout->addWidget(warningIcon, 0, Qt::AlignTop);
    auto* warningText = new QLabel(
        QStringLiteral("Status einiger Sicherheitsfunktionen konnte nicht gelesen werden. Die unten angezeigten "
                       "Werte sind moeglicherweise nicht aktuell."),
        warningBox_);
    warningText->setWordWrap(true);
    warningText->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    warningLayout->addWidget(warningText, 1);
    auto* warningHolder = new QWidget(content);
    auto* holderLayout = new QVBoxLayout(warningHolder);
    holderLayout->setContentsMargins(16, 8, 16, 8);
    // Adding the box to this layout makes the holder its parent, which is what lets
    // showSecurityStatus() reach the holder through parentWidget().
    holderLayout->addWidget(warningBox_);
    layout->addWidget(warningHolder);
    // Ties the holder's life to the box, so that an empty margin is not left in the page if the
    // box is deleted on its own.
    connect(warningBox_, &QObject::destroyed, warningHolder, &QWidget::deleteLater);
    warningHolder->setVisible(false);
}

// The lock, clipboard and recovery rows start without a subtitle and get it from
// refreshFromVault(). The rows for emergency contacts and invites do nothing when their hook is
// not set.
void SettingsTab::buildSecuritySection(QVBoxLayout* layout, QWidget* content) {
    // Security.
    addSection(layout, QStringLiteral("Sicherheit"), true);
    autoLock_ = addTile(layout, icons::timer, QStringLiteral("Automatische Sperre"), QString(),
                        [this] { runDetached(chooseAutoLockMinutes(), QStringLiteral("chooseAutoLockMinutes")); });
    clipboard_ = addTile(layout, glyph::contentPasteOff, QStringLiteral("Zwischenablage leeren"), QString(),
                         [this] { runDetached(chooseClipboardSeconds(), QStringLiteral("chooseClipboardSeconds")); });
    biometricRow_ = new SettingsSwitchTile(icons::fingerprint, QStringLiteral("Biometrie"),
                                           QStringLiteral("Fingerabdruck / Gesicht"), content);
    connect(biometricRow_, &SettingsSwitchTile::toggled, this,
            [this](bool value) { runDetached(setBiometricUnlock(value), QStringLiteral("setBiometricUnlock")); });
    // Stays hidden until checkBiometric() has found biometrics available; showSecurityStatus()
    // then reveals the row.
    biometricRow_->hide();
    layout->addWidget(biometricRow_);
    addTile(layout, glyph::lockReset, QStringLiteral("Master-Passwort ändern"),
            QStringLiteral("Neues Master-Passwort festlegen"),
            [this] { runDetached(openChangeMasterPassword(), QStringLiteral("openChangeMasterPassword")); });
    recovery_ = addTile(layout, icons::shield, QStringLiteral("Recovery-Code"), QString(),
                        [this] { runDetached(openRecoverySettings(), QStringLiteral("openRecoverySettings")); });
    addTile(layout, glyph::groupAdd, QStringLiteral("Emergency Contacts"),
            QStringLiteral("M-of-N Social Recovery ueber vertraute Kontakte"), [this] {
                // The hook makes a new screen for each click, and pushScreen() takes charge of it
                // from here.
                if (hooks_.emergencyContactsScreen)
                    pushScreen(hooks_.emergencyContactsScreen());
            });
    addTile(layout, glyph::markUnread, QStringLiteral("Emergency Invites"),
            QStringLiteral("Einladungen anderer User annehmen/ablehnen"), [this] {
                if (hooks_.emergencyInvitesScreen)
                    pushScreen(hooks_.emergencyInvitesScreen());
            });
}

// Browser extension, vaults, sync and data: rows that open other screens.
void SettingsTab::buildLinkSections(QVBoxLayout* layout) {
    // Browser extension.
    addSection(layout, QStringLiteral("Browser-Erweiterung"));
    // The status text is asked for once, while the page is built; refreshFromVault() does not
    // renew it.
    bridge_ =
        addTile(layout, glyph::extension, QStringLiteral("Browser-Autofill"),
                hooks_.browserBridgeStatus ? hooks_.browserBridgeStatus() : QStringLiteral("Nicht gestartet"), [this] {
                    if (hooks_.showBrowserBridgeStatus)
                        hooks_.showBrowserBridgeStatus(this);
                });

    // Vaults.
    addSection(layout, QStringLiteral("Tresore"));
    // Title and subtitle are both empty here because they depend on the active vault and on the
    // number of vaults.
    vaultsRow_ = addTile(layout, icons::folder, QString(), QString(), [this] { openVaultManager(); });
    sharing_ = addTile(layout, glyph::share, QStringLiteral("Vault-Sharing"), QString(),
                       [this] { pushRoute(routes::sharing); });

    // Sync.
    addSection(layout, QStringLiteral("Synchronisation"));
    addTile(layout, glyph::sync, QStringLiteral("Sync einrichten"),
            QStringLiteral("Lokal / Tandrel / Dropbox / OneDrive"), [this] { pushRoute(routes::sync); });

    // Data.
    addSection(layout, QStringLiteral("Daten"));
    addTile(layout, glyph::fileUpload, QStringLiteral("Importieren"), QStringLiteral("CSV oder .vault-Datei"),
            [this] { pushRoute(routes::import); });
    addTile(layout, glyph::fileDownload, QStringLiteral("Exportieren"),
            QStringLiteral("Verschlüsselt (.vault) oder als CSV"), [this] {
                if (hooks_.exportVault)
                    hooks_.exportVault(this);
            });
    // refreshFromVault() hides this row while there are fewer than two vaults.
    backup_ = addTile(layout, glyph::backup, QStringLiteral("Alle Tresore sichern"), QString(), [this] {
        if (hooks_.backupAllVaults)
            hooks_.backupAllVaults(this);
    });
    addTile(layout, icons::shield, QStringLiteral("Passwort-Prüfung"),
            QStringLiteral("Passwörter gegen Datenlecks prüfen"), [this] { pushRoute(routes::breachCheck); });
}

// Reads the theme controller without a null check, which holds because the constructor has just
// set it from a reference.
void SettingsTab::buildLookSections(QVBoxLayout* layout) {
    // Appearance.
    addSection(layout, QStringLiteral("Darstellung"));
    appearance_ =
        addTile(layout, glyph::palette, QStringLiteral("Erscheinungsbild"), themeModeLabel(theme_->themeMode()),
                [this] { runDetached(chooseThemeMode(), QStringLiteral("chooseThemeMode")); });

    // General.
    addSection(layout, QStringLiteral("Allgemein"));
    categories_ = addTile(layout, glyph::category, QStringLiteral("Kategorien verwalten"), QString(),
                          [this] { runDetached(openCategoryEditor(), QStringLiteral("openCategoryEditor")); });
}

void SettingsTab::buildDesktopAndPrivacySections(QVBoxLayout* layout, QWidget* content) {
    // Desktop.
    addSection(layout, QStringLiteral("Desktop"));
    startMinimizedRow_ =
        new SettingsSwitchTile(glyph::minimize, QStringLiteral("Beim Start in Tray minimieren"),
                               QStringLiteral("Lockmere startet ohne sichtbares Fenster (nur Tray-Icon)."), content);
    // Disabled until loadStartMinimizedSetting() has put the stored value in, so that a click
    // cannot save a choice based on a value not yet read.
    startMinimizedRow_->toggle()->setEnabled(false);
    connect(startMinimizedRow_, &SettingsSwitchTile::toggled, this, &SettingsTab::saveStartMinimizedSetting);
    layout->addWidget(startMinimizedRow_);

    // Privacy.
    addSection(layout, QStringLiteral("Datenschutz"));
    crashRow_ = new SettingsSwitchTile(
        glyph::bugReport, QStringLiteral("Absturzberichte senden"),
        QStringLiteral("Anonyme Fehlerberichte helfen, Bugs schneller zu finden. Keine Vault-Daten werden "
                       "uebermittelt."),
        content);
    // Set before the signal is connected, so that showing the initial value cannot start
    // setCrashReports() and write it back.
    crashRow_->setValue(crashReportsEnabled_);
    connect(crashRow_, &SettingsSwitchTile::toggled, this,
            [this](bool value) { runDetached(setCrashReports(value), QStringLiteral("setCrashReportsEnabled")); });
    layout->addWidget(crashRow_);
}

void SettingsTab::buildInfoSection(QVBoxLayout* layout, QWidget* content) {
    addSection(layout, QStringLiteral("Info"));
    addTile(layout, icons::feedback, QStringLiteral("Feedback senden"),
            QStringLiteral("Bug melden, Feature vorschlagen"), [this] { pushRoute(routes::feedback); });
    about_ = addTile(layout, icons::info, QStringLiteral("Über Lockmere"), QString(),
                     [this] { runDetached(showAboutInfo(), QStringLiteral("showAboutInfo")); });
    update_ = addTile(layout, icons::update, QStringLiteral("Auf Updates prüfen"),
                      QStringLiteral("Manuell nach neuer Version suchen"), [this] {
                          // The row stays clickable during a check, so a second click is dropped
                          // here before a coroutine is started. checkForUpdateManually() tests the
                          // flag again for other callers.
                          if (!updateCheckRunning_)
                              runDetached(checkForUpdateManually(), QStringLiteral("checkForUpdateManually"));
                      });
    autoUpdateRow_ = new SettingsSwitchTile(icons::refresh, QStringLiteral("Automatisch nach Updates suchen"),
                                            QStringLiteral("Beim App-Start prüfen"), content);
    connect(autoUpdateRow_, &SettingsSwitchTile::toggled, this, &SettingsTab::setAutoUpdateCheck);
    layout->addWidget(autoUpdateRow_);
    addTile(
        layout, icons::logout, QStringLiteral("Tresor sperren"), QStringLiteral("Sofort sperren"),
        [this] {
            // Locking goes through the vault service alone; the row does not change the page
            // itself.
            if (vaults_)
                vaults_->lockCurrentVault();
        },
        ThemeColors::of(this).warning);
}

// Takes a new snapshot and rewrites every text that depends on the vaults. It can be called at any
// time after the rows exist: when the service reports a change, and after the recovery dialog, the
// category editor's callback or the vault manager. With the service gone it leaves the last texts
// in place.
void SettingsTab::refreshFromVault() {
    if (!vaults_)
        return;
    selection_ = settingsSelection(*vaults_);
    autoLock_->setSubtitle(autoLockSubtitle(selection_.autoLockMinutes()));
    clipboard_->setSubtitle(clipboardSubtitle(selection_.clipboardClearSeconds()));
    bool recoveryEnabled = false;
    // A failed query is shown as recovery switched off, so that one failing call does not stop the
    // remaining rows from being updated.
    try {
        recoveryEnabled = vaults_->isRecoveryEnabled();
    } catch (...) {
        recoveryEnabled = false;
    }
    recovery_->setSubtitle(recoverySubtitle(recoveryEnabled));
    vaultsRow_->setTitle(activeVaultTitle(selection_.vaultName));
    const int vaultCount = static_cast<int>(selection_.records.size());
    vaultsRow_->setSubtitle(vaultCountText(vaultCount));
    const SharingRowText sharing = sharingRowText(selection_.current);
    // Both icons are set explicitly, since the active vault can change from a shared one to an
    // unshared one and back.
    sharing_->setIcon(sharing.shared ? icons::group : glyph::share);
    sharing_->setSubtitle(sharing.subtitle);
    backup_->setSubtitle(QStringLiteral("Batch-Backup aller ") + QString::number(vaultCount) +
                         QStringLiteral(" Tresore (verschlüsselt)"));
    // With three vaults the row reads "Batch-Backup aller 3 Tresore (verschlüsselt)"; with one or
    // none it is hidden, although its text is still updated.
    backup_->setVisible(vaultCount >= 2);
    categories_->setSubtitle(categoriesSubtitle(selection_.categoryCount));
}

// Derives what is visible from four flags and changes none of them, so it can be repeated freely.
// While a check runs, only the progress line may show, even if an earlier one failed; once it has
// ended, a failure shows the warning instead.
void SettingsTab::showSecurityStatus() {
    statusLine_->setVisible(checkingSecurityStatus_);
    warningBox_->parentWidget()->setVisible(!checkingSecurityStatus_ && securityStatusFailed_);
    biometricRow_->setVisible(biometricAvailable_);
    // Puts the switch back to the last confirmed state, which matters after a failed
    // setBiometricUnlock(), where the user has already moved it.
    biometricRow_->setValue(biometricEnabled_);
}

// Matches by the start of the title because some titles carry changing text, such as the active
// vault's name. A start shared by two rows, like "Emergency", gives the one that findChildren()
// lists first; no match gives null.
SettingsTile* SettingsTab::tile(const QString& titleStart) const {
    for (SettingsTile* row : findChildren<SettingsTile*>())
        if (row->title().startsWith(titleStart))
            return row;
    return nullptr;
}

// Compares the whole title, unlike tile(), because the titles of the switch rows are fixed.
SettingsSwitchTile* SettingsTab::switchTile(const QString& title) const {
    for (SettingsSwitchTile* row : findChildren<SettingsSwitchTile*>())
        if (row->title() == title)
            return row;
    return nullptr;
}

// Does nothing when the tab is not inside a navigator.
void SettingsTab::pushRoute(const QString& route) {
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushNamed(route);
}

// Takes ownership of the screen: the navigator receives it, or it is deleted here when there is no
// navigator, as nothing else would free it.
void SettingsTab::pushScreen(QWidget* screen) {
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(screen);
    else
        delete screen;
}

// Wraps checkBiometric() with the progress line. That function catches failures of its reads, so
// the line is taken away after a failed check as well as after a successful one.
QCoro::Task<void> SettingsTab::refreshSecurityStatus() {
    QPointer<SettingsTab> self(this);
    checkingSecurityStatus_ = true;
    showSecurityStatus();
    co_await checkBiometric();
    // The tab may have been destroyed during the wait, so this must come before any member is
    // touched.
    if (!self)
        co_return;
    checkingSecurityStatus_ = false;
    showSecurityStatus();
}

// Collects the answers in local variables and writes the members only after the last wait, once
// the tab is known to exist. It does not redraw; the caller does that.
QCoro::Task<void> SettingsTab::checkBiometric() {
    QPointer<SettingsTab> self(this);
    bool available = false;
    bool enabled = false;
    bool failed = false;
    try {
        available = co_await BiometricKeyService::isBiometricAvailable();
        // If this second query throws, available may already be true. The failure branch below
        // ignores it and hides the row, so a half-read state is not shown.
        enabled = co_await BiometricKeyService::isEnabled();
    } catch (...) {
        failed = true;
        logFailure(lcShell(), QStringLiteral("SettingsTab: reading the security status"), std::current_exception());
    }
    if (!self)
        co_return;
    if (failed) {
        biometricAvailable_ = false;
        biometricEnabled_ = false;
        securityStatusFailed_ = true;
    } else {
        biometricAvailable_ = available;
        biometricEnabled_ = enabled;
    }
}

// Switches biometric unlocking on or off and changes biometricEnabled_ only once the service has
// finished without an error. Switching on needs the master key, so it ends early when no vault
// service or key is at hand.
QCoro::Task<void> SettingsTab::setBiometricUnlock(bool value) {
    QPointer<SettingsTab> self(this);
    // The pointer and the reference are copied into the coroutine's own frame, because the members
    // they come from are gone if the tab is destroyed during a wait.
    QPointer<VaultOperations> vaults = vaults_;
    BiometricKeyService& biometric = biometric_;
    std::exception_ptr failure;
    try {
        if (value) {
            std::optional<SecureBytes> key = vaults ? vaults->masterKeyCopy() : std::nullopt;
            // Leaves before anything is stored; biometricEnabled_ keeps its value here, as it does
            // when enable() returns false below.
            if (!key)
                co_return;
            // The key is moved in, so this coroutine keeps no second usable copy of it while it
            // waits.
            const bool passed = co_await biometric.enable(std::move(*key));
            if (!passed)
                co_return;
            if (vaults) {
                // Read only after enable() has finished, so the map reflects the vaults that are
                // unlocked at that moment. It is a named local, which keeps it alive in the frame
                // for the whole of the following wait.
                VaultOperations::KeyMap keys = vaults->unlockedVaultKeys();
                co_await mergeBiometricKeys(keys);
            }
        } else {
            co_await BiometricKeyService::disable();
        }
    } catch (...) {
        // The exception is only kept here, so that success and failure share one check for the
        // tab's existence before either touches the page.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The switch keeps its value; the user learns why instead of seeing it snap back.
        qWarning().noquote() << "setBiometricUnlock failed:" << errorTypeName(failure);
        const QString message = shellFailureText(ShellAction::biometricSetting, failure);
        showSnackbar(this, message, kSettingsMessageMs, SnackbarOptions{brand::danger, {}, {}});
        showSecurityStatus();
        co_return;
    }
    biometricEnabled_ = value;
    showSecurityStatus();
}

// Asks for a new lock time and stores it in the vault's settings. The sheet starts from the value
// shown in the row, which is the default when there is no vault data.
QCoro::Task<void> SettingsTab::chooseAutoLockMinutes() {
    QPointer<SettingsTab> self(this);
    const std::optional<int> chosen = co_await chooseAutoLockMinutesSheet(this, selection_.autoLockMinutes());
    // The order of the tests matters: self has to be checked before vaults_, since vaults_ is a
    // member of the tab. The vault may also have lost its data while the sheet was open, and then
    // there is nothing to save to.
    if (!chosen || !self || !vaults_ || !vaults_->data())
        co_return;
    // Copied after the wait rather than before it, so that changes to other settings made while
    // the sheet was open are kept. Choosing 10 replaces the minutes and leaves the rest as it is.
    VaultSettings settings = vaults_->data()->settings;
    settings.autoLockMinutes = *chosen;
    vaults_->updateSettings(settings);
}

// Works like chooseAutoLockMinutes(), with the same checks after the wait and the same late copy
// of the settings, but replaces only the clipboard delay.
QCoro::Task<void> SettingsTab::chooseClipboardSeconds() {
    QPointer<SettingsTab> self(this);
    const std::optional<int> chosen = co_await chooseClipboardSecondsSheet(this, selection_.clipboardClearSeconds());
    if (!chosen || !self || !vaults_ || !vaults_->data())
        co_return;
    VaultSettings settings = vaults_->data()->settings;
    settings.clipboardClearSeconds = *chosen;
    vaults_->updateSettings(settings);
}

QCoro::Task<void> SettingsTab::chooseThemeMode() {
    QPointer<SettingsTab> self(this);
    const std::optional<ThemeModeOption> chosen = co_await chooseThemeModeSheet(this, theme_->themeMode());
    // The theme controller is checked again because it may have gone away while the sheet was
    // open.
    if (!chosen || !self || !theme_)
        co_return;
    theme_->setThemeMode(*chosen);
}

// Nothing of the tab is used after the wait, so no guard is needed here.
QCoro::Task<void> SettingsTab::openChangeMasterPassword() {
    if (!vaults_)
        co_return;
    auto* dialog = new ChangeMasterPasswordDialog(*vaults_, this);
    // The dialog frees itself on closing; the tab is its parent and would otherwise collect one
    // closed dialog per click.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    co_await openDialog(dialog);
}

QCoro::Task<void> SettingsTab::openRecoverySettings() {
    if (!hooks_.recoverySettingsDialog)
        co_return;
    QPointer<SettingsTab> self(this);
    QDialog* dialog = hooks_.recoverySettingsDialog(this);
    // The hook may decline by returning null.
    if (!dialog)
        co_return;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    co_await openDialog(dialog);
    // The dialog may have changed whether recovery is enabled, so the row's subtitle is read again
    // once it has closed.
    if (self)
        refreshFromVault();
}

QCoro::Task<void> SettingsTab::openCategoryEditor() {
    if (!hooks_.categoryEditorDialog)
        co_return;
    QPointer<SettingsTab> self(this);
    // The dialog receives a callback that refreshes the category count while it is still open. The
    // callback holds its own copy of the guarded pointer, so it stays harmless if it is called
    // after the tab is gone.
    QDialog* dialog = hooks_.categoryEditorDialog(this, [self] {
        if (self)
            self->refreshFromVault();
    });
    if (!dialog)
        co_return;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    co_await openDialog(dialog);
}

// The sheet is not awaited; its finished signal triggers the refresh instead, and the connection
// ends by itself if the tab is destroyed first. A null sheet means there is nothing to wait for.
void SettingsTab::openVaultManager() {
    if (!vaults_)
        return;
    if (BottomSheet* sheet = showVaultManagerSheet(this, *vaults_))
        connect(sheet, &BottomSheet::finished, this, &SettingsTab::refreshFromVault);
}

QCoro::Task<void> SettingsTab::showAboutInfo() {
    auto* dialog = new AppDialog(this, QString());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* head = new QWidget(dialog);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(16);
    auto* icon = new QLabel(glyphText(icons::lock), head);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setFont(AppFonts::icon(32));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(56, 56);
    // A radius of 28 is half of the fixed size of 56, which turns the background into a circle.
    icon->setStyleSheet(
        QStringLiteral("#aboutIcon { color: %1; background: %2; border-radius: 28px; }")
            .arg(cssColor(ThemeColors::of(this).primary), cssColor(withOpacity(ThemeColors::of(this).primary, 0.15))));
    headLayout->addWidget(icon);
    auto* names = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("Lockmere"), head);
    name->setFont(AppFonts::text(22, QFont::DemiBold));
    names->addWidget(name);
    // Shows the same text as the row's subtitle, without the word "Version" before it.
    auto* version = new QLabel(appVersionText_, head);
    version->setProperty("role", QStringLiteral("secondary"));
    names->addWidget(version);
    headLayout->addLayout(names, 1);
    dialog->setBody(head);
    auto* legal = new QLabel(QStringLiteral("Ein sicherer Passwort-Manager von Tandrel.\n"
                                            "Verschlüsselung: AES-256-GCM + Argon2id\n"
                                            "Alle Daten verbleiben auf deinem Gerät."),
                             dialog);
    legal->setObjectName(QStringLiteral("aboutLegal"));
    legal->setWordWrap(true);
    legal->setFont(AppFonts::text(13));
    legal->setProperty("role", QStringLiteral("secondary"));
    dialog->setBody(legal);
    dialog->addAction(QStringLiteral("Schließen"), QDialog::Accepted, AppDialog::ActionStyle::text);
    co_await openDialog(dialog);
}

// Asks the hook for a newer version and shows one of three results: no answer gives the message
// that the server cannot be reached, true opens the update dialog, and false says that the program
// is current. A missing hook counts as no answer.
QCoro::Task<void> SettingsTab::checkForUpdateManually() {
    if (updateCheckRunning_)
        co_return;
    QPointer<SettingsTab> self(this);
    // Set before the first wait, so that a second call made during the check returns at once.
    updateCheckRunning_ = true;
    update_->setSubtitle(QStringLiteral("Prüfe…"));
    std::optional<bool> newer;
    std::exception_ptr failure;
    try {
        if (hooks_.checkForNewerVersion) {
            newer = co_await hooks_.checkForNewerVersion();
        }
        // Needed after the version query, because both the snackbar and the dialog use the tab as
        // their context.
        if (self) {
            if (!newer) {
                showSnackbar(this, QStringLiteral("Update-Server nicht erreichbar"), kSettingsMessageMs);
            } else if (*newer) {
                // The dialog is awaited inside the check, so the row keeps its "Prüfe…" text and
                // ignores clicks until the dialog's task ends.
                if (hooks_.showUpdateDialog)
                    co_await hooks_.showUpdateDialog(this);
            } else {
                showSnackbar(this, QStringLiteral("Lockmere ist aktuell (") + appVersionText_ + QLatin1Char(')'),
                             kSettingsMessageMs);
            }
        }
    } catch (...) {
        // Held back so that the row is restored first. Leaving the function at once would keep
        // updateCheckRunning_ set and block later checks.
        failure = std::current_exception();
    }
    if (self) {
        updateCheckRunning_ = false;
        update_->setSubtitle(QStringLiteral("Manuell nach neuer Version suchen"));
    }
    // Passed on to whoever runs the task, even when the tab no longer exists.
    if (failure)
        std::rethrow_exception(failure);
}

// Stores the choice first and updates the switch afterwards. If storing throws, the function ends
// there and crashReportsEnabled_ keeps the old value.
QCoro::Task<void> SettingsTab::setCrashReports(bool value) {
    QPointer<SettingsTab> self(this);
    if (hooks_.setCrashReportsEnabled) {
        co_await hooks_.setCrashReportsEnabled(value);
    } else {
        Platform::preferences().setValue(crashReportsKey(), value);
    }
    if (!self)
        co_return;
    crashReportsEnabled_ = value;
    crashRow_->setValue(value);
}

// Shows only the version part, so "1.4.2+17" appears as "Version 1.4.2". When no version is set or
// reading it throws, appVersionText_ keeps the value it had before.
void SettingsTab::loadAppVersion() {
    try {
        if (const std::optional<PackageInfo> info = readPackageInfo())
            appVersionText_ = info->version;
    } catch (...) {
    }
    about_->setSubtitle(QStringLiteral("Version ") + appVersionText_);
}

// Starting minimized is off when nothing is stored or the preference cannot be read, so the window
// stays visible by default.
void SettingsTab::loadStartMinimizedSetting() {
    bool value = false;
    try {
        value = Platform::preferences().boolean(startMinimizedKey()).value_or(false);
    } catch (...) {
        value = false;
    }
    startMinimized_ = value;
    startMinimizedLoaded_ = true;
    startMinimizedRow_->setValue(value);
    // Releases the switch that was disabled while the page was built. It happens on the failure
    // path too, so the user can still make a choice.
    startMinimizedRow_->toggle()->setEnabled(true);
}

// Updates the member and the switch before writing, so the page already shows the new value when
// the preference is stored.
void SettingsTab::saveStartMinimizedSetting(bool value) {
    startMinimized_ = value;
    startMinimizedRow_->setValue(value);
    Platform::preferences().setValue(startMinimizedKey(), value);
}

// Unlike starting minimized, this is on when nothing is stored or reading fails.
void SettingsTab::loadAutoUpdateCheck() {
    try {
        autoUpdateCheck_ = Platform::preferences().boolean(autoUpdateCheckKey()).value_or(true);
    } catch (...) {
        autoUpdateCheck_ = true;
    }
    autoUpdateRow_->setValue(autoUpdateCheck_);
}

// Stores the choice and nothing more; switching it on does not start a check from here.
void SettingsTab::setAutoUpdateCheck(bool value) {
    autoUpdateCheck_ = value;
    autoUpdateRow_->setValue(value);
    Platform::preferences().setValue(autoUpdateCheckKey(), value);
}

}  // namespace lockmere
