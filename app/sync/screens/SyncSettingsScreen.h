#pragma once

#include "app/core/vault/ports/VaultPort.h"
#include "app/platform/time/Timers.h"
#include "app/sync/SyncProvider.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace lockmere {

class CloudAccountCard;
class CloudAccountForm;
class CloudDriveCard;
class OAuthConnectPanel;
class SyncErrorBanner;
class SyncErrorState;
class SyncProviderTile;
class SyncService;
class SyncStatusCard;
class SyncVault;
enum class SyncErrorKind;

// "Synchronisation" (route "/sync"): the provider to sync with, the own cloud's sign-in or
// account, the status of the last sync with a manual sync, and after a failed manual sync the
// error banner with its automatic retry. It shows the sync service's state and calls its
// operations; what it keeps itself (the failure and the retry) ends with the screen.
class SyncSettingsScreen : public Page {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kManualSyncLimit{60000};

    struct Options {
        // A strong password for a new own-cloud account (the form's dice button).
        std::function<QString()> generatePassword;
    };

    // The retry and the manual sync's limit run on `timers`, which must outlive the screen's
    // manual syncs.
    SyncSettingsScreen(SyncService* sync, SyncVault* vault, Options options = {}, QWidget* parent = nullptr,
                       Timers& timers = Timers::system());
    ~SyncSettingsScreen() override;

    // The manual sync ("Jetzt synchronisieren", "Jetzt erneut", "Erneut" and the retry).
    QCoro::Task<void> syncNow();
    // After a sign-in or registration in the form: the unlocked vault syncs at once (once the
    // user has answered whether the vaults go into another account).
    void onCloudLoginCompleted();
    // Asks about the vaults of the account that synced here before, when that question is open.
    QCoro::Task<void> askAboutAccountChange();

    // The provider whose tile is selected and whose sign-in or card is shown: the active one,
    // or the one the user tapped and has not signed in to yet (the active provider changes only
    // with a completed sign-in, or with "Nur lokal").
    SyncProvider shownProvider() const { return shown_; }

    // What the section below the tiles shows.
    enum class Section { none, cloudForm, cloudCard, oauthPanel, driveCard };
    Section section() const { return section_; }

    SyncProviderTile* tile(SyncProvider provider) const;
    CloudAccountForm* cloudForm() const;
    CloudAccountCard* cloudCard() const;
    OAuthConnectPanel* oauthPanel() const;
    CloudDriveCard* driveCard() const;
    QWidget* sectionWidget() const { return sectionWidget_; }
    SyncStatusCard* statusCard() const { return status_; }
    SyncErrorBanner* errorBanner() const { return banner_; }
    SyncErrorState& errorState() const { return *errors_; }

private:
    void rebuild();
    void rebuildSection();
    Section wantedSection() const;
    void reportSyncFailure(const QString& message, SyncErrorKind kind);
    void retryNow();
    void chooseProvider(SyncProvider provider);
    void logOut();
    void disconnectDrive(SyncProvider provider);

    QPointer<SyncService> sync_;
    VaultRef<SyncVault> vault_;
    Options options_;
    Timers& timers_;
    SyncErrorState* errors_;
    std::map<SyncProvider, SyncProviderTile*> tiles_;
    QVBoxLayout* sectionHost_;
    QWidget* sectionWidget_ = nullptr;
    Section section_ = Section::none;
    std::optional<SyncProvider> sectionProvider_;
    SyncProvider shown_ = SyncProvider::local;
    SyncProvider lastActive_ = SyncProvider::local;
    bool askingAccount_ = false;
    SyncStatusCard* status_;
    SyncErrorBanner* banner_;
};

}  // namespace lockmere
