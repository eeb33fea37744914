/*
 * Connects the provider tiles, the sign-in or account section, the status card and the error
 * banner with the sync service. Changes in the service or in errors_ lead to rebuild, which reads
 * the state afresh and updates the widgets. shown_ is the tile being looked at and may differ from
 * the service's active provider until a sign-in completes. A manual sync races against a time
 * limit, and its outcome goes either to errors_ and the banner or to a snack bar. The coroutines
 * hold guarded pointers, because screen and service can disappear while they wait.
 */
#include "app/sync/screens/SyncSettingsScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/vault/Completion.h"
#include "app/core/vault/ports/SyncVault.h"
#include "app/platform/network/CloudConfig.h"
#include "app/sync/SyncLog.h"
#include "app/sync/SyncService.h"
#include "app/sync/screens/AccountChangeDialog.h"
#include "app/sync/screens/CloudAccountCard.h"
#include "app/sync/screens/CloudAccountForm.h"
#include "app/sync/screens/DriveConnectPanels.h"
#include "app/sync/screens/SyncErrorBanner.h"
#include "app/sync/screens/SyncErrorState.h"
#include "app/sync/screens/SyncProviderTile.h"
#include "app/sync/screens/SyncScreenFailureText.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/sync/screens/SyncStatusCard.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/PageColumn.h"
#include "app/ui/widgets/SectionLabel.h"

#include <QDebug>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace lockmere {

namespace {

constexpr int kScreenMessageMs = 4000;

// The text names the limit in words, so it has to change together with kManualSyncLimit.
const QString kTimeoutText = QStringLiteral("Synchronisation hat zu lange gedauert (60s). Bitte erneut versuchen.");

// The tiles appear on the screen in this order, from top to bottom.
constexpr SyncProvider kProviders[] = {SyncProvider::local, SyncProvider::tandrel, SyncProvider::dropbox,
                                       SyncProvider::gdrive, SyncProvider::onedrive};

bool isDrive(SyncProvider provider) {
    return provider == SyncProvider::dropbox || provider == SyncProvider::gdrive || provider == SyncProvider::onedrive;
}

// One manual run, shared between the run itself, the limit's timer and the waiting screen.
struct ManualRun {
    QList<VaultSyncReport> reports;
    // Set only when the run threw; failures that the service reports per vault are found in
    // reports instead.
    std::exception_ptr failure;
    bool timedOut = false;
    std::shared_ptr<Completion> settled = std::make_shared<Completion>();

    void settle() {
        // Both the run and the limit's timer call this; the first one wakes the waiting screen and
        // the later call does nothing.
        if (!settled->isDone())
            settled->complete();
    }
};

// Both parameters are taken by value, so the coroutine owns its share of the run even after the
// screen that started it has gone.
QCoro::Task<void> runManualSync(QPointer<SyncService> sync, std::shared_ptr<ManualRun> run) {
    try {
        if (!sync)
            throw std::runtime_error("no sync service");
        run->reports = co_await sync->syncEveryVaultNow();
    } catch (...) {
        // The exception is stored rather than passed on, so that settle below is reached in either
        // case; without it the screen would wait until the limit.
        run->failure = std::current_exception();
    }
    run->settle();
}

// A failure of one vault worth the banner and its retry (no connection, a time-out); the first.
const VaultSyncReport* retryableFailure(const QList<VaultSyncReport>& reports) {
    // Errors of another kind are passed over here. If the first vault was refused and the second
    // had no connection, the second one is returned.
    for (const VaultSyncReport& report : reports) {
        const SyncFailureKind kind = report.result.failureKind();
        if (report.result.action() == SyncAction::error &&
            (kind == SyncFailureKind::network || kind == SyncFailureKind::timeout))
            return &report;
    }
    return nullptr;
}

// The snack bar after a manual sync: the one vault's text, or one line per vault.
QString manualSyncText(const QList<VaultSyncReport>& reports) {
    if (reports.size() == 1)
        return reports.first().text();
    QStringList lines;
    for (const VaultSyncReport& report : reports)
        lines.append(report.line());
    return lines.join(QLatin1Char('\n'));
}

// "Abmelden" and "Trennen": the provider becomes `local`, then the message.
QCoro::Task<void> disconnectAndSay(QPointer<SyncService> sync, QPointer<QWidget> screen, QString message) {
    if (!sync)
        co_return;
    co_await sync->disconnectProvider();
    // The screen may have been closed while the service was disconnecting; the disconnect still
    // counts, only the message is dropped.
    if (isStillShown(screen))
        showSnackbar(screen, message, kScreenMessageMs);
}

QCoro::Task<void> logOutOfCloud(QPointer<SyncService> sync, QPointer<QWidget> screen) {
    co_await disconnectAndSay(std::move(sync), std::move(screen), QStringLiteral("Abgemeldet."));
}

}  // namespace

SyncSettingsScreen::SyncSettingsScreen(SyncService* sync, SyncVault* vault, Options options, QWidget* parent,
                                       Timers& timers)
    : Page(QStringLiteral("Synchronisation"), parent),
      sync_(sync),
      vault_(vault),
      options_(std::move(options)),
      timers_(timers) {
    setObjectName(QStringLiteral("SyncSettingsScreen"));
    // Created before the banner, whose dismiss signal is connected to it, and owned by the screen,
    // so the retry timer ends with the screen.
    errors_ = new SyncErrorState(
        timers_, [this] { retryNow(); }, this);

    const PageColumn column = PageColumn::create(QMargins(16, 16, 16, 24), 10);
    QWidget* content = column.content;
    QVBoxLayout* layout = column.layout;

    layout->addWidget(new SectionLabel(QStringLiteral("SYNC-ANBIETER"), ThemeColors::of(nullptr).primary,
                                       QMargins(4, 0, 0, 4), content));
    const QString host = CloudConfig::current().backendHost;
    for (SyncProvider provider : kProviders) {
        auto* tile = new SyncProviderTile(provider, SyncProviderTile::lookOf(provider, host), content);
        connect(tile, &SyncProviderTile::tapped, this, &SyncSettingsScreen::chooseProvider);
        tiles_[provider] = tile;
        layout->addWidget(tile);
    }
    layout->addSpacing(8);
    // An empty layout that holds the place between tiles and status card; rebuildSection puts the
    // current section's widget into it.
    sectionHost_ = new QVBoxLayout;
    sectionHost_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(sectionHost_);

    status_ = new SyncStatusCard(content);
    connect(status_, &SyncStatusCard::syncRequested, this,
            [this] { runDetached(syncNow(), QStringLiteral("SyncSettingsScreen.syncNow")); });
    layout->addWidget(status_);

    banner_ = new SyncErrorBanner(content);
    connect(banner_, &SyncErrorBanner::retryRequested, this, [this] {
        // Stops the armed retry first, otherwise its timer could start a second run beside this
        // one.
        errors_->cancelRetry();
        runDetached(syncNow(), QStringLiteral("SyncSettingsScreen.syncNow"));
    });
    // Dismissing also resets the failure count, so the next network failure waits 1 s again.
    connect(banner_, &SyncErrorBanner::dismissRequested, errors_, &SyncErrorState::clearSyncError);
    layout->addWidget(banner_);
    layout->addStretch(1);

    // The texts wrap, so the content gets taller as it gets narrower, and the layout must ask for
    // its height at a given width.
    QSizePolicy policy = content->sizePolicy();
    policy.setHeightForWidth(true);
    content->setSizePolicy(policy);
    setBody(column.scroll);

    if (sync_) {
        // Both start out equal, so the first rebuild does not take the active provider for a
        // change.
        shown_ = lastActive_ = sync_->activeProvider();
        connect(sync_, &SyncService::changed, this, &SyncSettingsScreen::rebuild);
        connect(sync_, &SyncService::accountChangeAsked, this,
                [this] { runDetached(askAboutAccountChange(), QStringLiteral("SyncSettingsScreen.accountChange")); });
    }
    // Connected only after status_ and banner_ exist, because rebuild uses both without a check.
    connect(errors_, &SyncErrorState::changed, this, &SyncSettingsScreen::rebuild);
    rebuild();
    // A question left open (the program ended before the answer) is asked once the screen is up.
    if (sync_ && sync_->pendingAccountChange()) {
        // Queued, so the dialog opens from the event loop after the constructor has returned.
        QMetaObject::invokeMethod(
            this, [this] { runDetached(askAboutAccountChange(), QStringLiteral("SyncSettingsScreen.accountChange")); },
            Qt::QueuedConnection);
    }
}

SyncSettingsScreen::~SyncSettingsScreen() = default;

SyncProviderTile* SyncSettingsScreen::tile(SyncProvider provider) const {
    auto found = tiles_.find(provider);
    return found == tiles_.end() ? nullptr : found->second;
}

// This accessor and the three after it return null unless their own section is the one now built,
// so callers can use the result as a test.
CloudAccountForm* SyncSettingsScreen::cloudForm() const {
    return section_ == Section::cloudForm ? qobject_cast<CloudAccountForm*>(sectionWidget_) : nullptr;
}

CloudAccountCard* SyncSettingsScreen::cloudCard() const {
    return section_ == Section::cloudCard ? qobject_cast<CloudAccountCard*>(sectionWidget_) : nullptr;
}

OAuthConnectPanel* SyncSettingsScreen::oauthPanel() const {
    return section_ == Section::oauthPanel ? qobject_cast<OAuthConnectPanel*>(sectionWidget_) : nullptr;
}

CloudDriveCard* SyncSettingsScreen::driveCard() const {
    return section_ == Section::driveCard ? qobject_cast<CloudDriveCard*>(sectionWidget_) : nullptr;
}

SyncSettingsScreen::Section SyncSettingsScreen::wantedSection() const {
    if (!sync_)
        return Section::none;
    // A connection counts only for the provider it belongs to. With Dropbox connected, a tap on
    // Google Drive makes this false and shows the sign-in panel; a tap back on Dropbox makes it
    // true and shows the drive card again.
    const bool connected = sync_->activeProvider() == shown_ && sync_->isSyncConnected();
    if (shown_ == SyncProvider::tandrel)
        return connected ? Section::cloudCard : Section::cloudForm;
    if (!isDrive(shown_))
        return Section::none;
    return connected ? Section::driveCard : Section::oauthPanel;
}

void SyncSettingsScreen::rebuild() {
    const SyncProvider provider = sync_ ? sync_->activeProvider() : SyncProvider::local;
    // Compared with lastActive_ and not with shown_: an unrelated change in the service must not
    // throw the user back from a tile whose sign-in is still open.
    if (provider != lastActive_) {
        // A completed sign-in (or a sign-out) shows what is now active.
        lastActive_ = provider;
        shown_ = provider;
    }
    for (auto& [tileProvider, tile] : tiles_)
        tile->setSelected(tileProvider == shown_);
    rebuildSection();

    SyncStatusCard::State state;
    if (sync_) {
        state.lastError = sync_->errorText();
        state.lastSync = sync_->lastSync();
        // A local or unconnected provider has nothing to sync with, so the card gets no button.
        state.showSyncButton = provider != SyncProvider::local && sync_->isSyncConnected();
        state.syncing = sync_->isSyncing();
        const QList<VaultSyncReport>& reports = sync_->vaultReports();
        for (const VaultSyncReport& report : reports) {
            // A vault that left this device because its access was withdrawn is no failure.
            if (!report.ok() && !report.told && !state.vaultFailure)
                state.vaultFailure = report.line();
            // A list is filled only for two or more vaults; for a single vault it stays empty.
            if (reports.size() > 1)
                state.vaultLines.append(report.line());
        }
    }
    status_->setState(state);

    if (const std::optional<QString>& message = errors_->errorMessage()) {
        banner_->setFailure(*message, errors_->errorKind(), errors_->failedAttempts());
        banner_->show();
    } else {
        banner_->hide();
    }
}

void SyncSettingsScreen::rebuildSection() {
    const Section wanted = wantedSection();
    const std::optional<SyncProvider> provider = sync_ ? std::optional<SyncProvider>(shown_) : std::nullopt;
    // An unchanged section is updated in place, because a new widget on every service change would
    // lose what the user has typed into the form. The provider is compared too: Dropbox and
    // OneDrive can both want the OAuth panel, but each needs its own.
    if (wanted == section_ && provider == sectionProvider_) {
        if (CloudAccountCard* card = cloudCard())
            card->setEmail(sync_ ? sync_->cloudClient().email().value_or(QString()) : QString());
        if (OAuthConnectPanel* panel = oauthPanel())
            panel->refresh();
        return;
    }
    if (sectionWidget_) {
        // Often replaced from inside one of its own handlers (a sign-in that just ended).
        sectionWidget_->hide();
        // Deletion waits for the event loop, so the old widget is hidden first and does not stand
        // beside its successor until then.
        sectionWidget_->deleteLater();
        sectionWidget_ = nullptr;
    }
    // Recorded for an empty section as well, so that the next rebuild can leave early.
    section_ = wanted;
    sectionProvider_ = provider;
    // The section shares the status card's parent, so the card must have been created before the
    // first call.
    QWidget* parent = status_->parentWidget();
    // The cases that use sync_ or *provider are reached only with a service, since wantedSection
    // answers none without one.
    switch (wanted) {
        case Section::none:
            break;
        case Section::cloudForm:
            sectionWidget_ = new CloudAccountForm(
                sync_, [this] { onCloudLoginCompleted(); }, options_.generatePassword, parent);
            break;
        case Section::cloudCard: {
            auto* card = new CloudAccountCard(parent);
            card->setEmail(sync_->cloudClient().email().value_or(QString()));
            connect(card, &CloudAccountCard::logoutRequested, this, &SyncSettingsScreen::logOut);
            sectionWidget_ = card;
            break;
        }
        case Section::oauthPanel:
            sectionWidget_ = new OAuthConnectPanel(sync_, *provider, parent);
            break;
        case Section::driveCard: {
            auto* card = new CloudDriveCard(*provider, parent);
            // Copied into the handler, so a click disconnects the drive this card was built for,
            // whatever shown_ is by then.
            const SyncProvider drive = *provider;
            connect(card, &CloudDriveCard::disconnectRequested, this, [this, drive] { disconnectDrive(drive); });
            sectionWidget_ = card;
            break;
        }
    }
    if (sectionWidget_)
        sectionHost_->addWidget(sectionWidget_);
}

void SyncSettingsScreen::chooseProvider(SyncProvider provider) {
    if (!sync_ || provider == shown_)
        return;
    shown_ = provider;
    // "Nur lokal" is a choice of its own; any other tile only shows its sign-in, and the
    // active provider (its sync goes on meanwhile) changes once that sign-in has completed.
    if (provider == SyncProvider::local)
        runDetached(sync_->switchProvider(provider), QStringLiteral("SyncSettingsScreen.switchProvider"));
    // A tile that only shows its sign-in leaves the service untouched, so no change signal would
    // update the screen.
    rebuild();
}

void SyncSettingsScreen::logOut() {
    // The coroutine gets guarded pointers instead of using this screen directly, so it can finish
    // after the screen has closed.
    runDetached(logOutOfCloud(sync_, QPointer<QWidget>(this)), QStringLiteral("logOutOfCloud"));
}

void SyncSettingsScreen::disconnectDrive(SyncProvider provider) {
    runDetached(disconnectAndSay(sync_, QPointer<QWidget>(this),
                                 CloudDriveCard::nameOf(provider) + QStringLiteral(" getrennt.")),
                QStringLiteral("disconnectProvider"));
}

void SyncSettingsScreen::onCloudLoginCompleted() {
    // With the question open, its answer starts the sync.
    if (sync_ && sync_->pendingAccountChange())
        return;
    // A locked vault or one without data starts no sync here.
    if (sync_ && vault_ && vault_->isUnlockedWithData())
        runDetached(sync_->syncAfterUnlock(), QStringLiteral("syncAfterUnlock"));
}

QCoro::Task<void> SyncSettingsScreen::askAboutAccountChange() {
    // The service's signal and the queued call from the constructor can both ask for the same
    // question; the flag keeps it to one dialog at a time.
    if (askingAccount_ || !sync_ || !sync_->pendingAccountChange())
        co_return;
    askingAccount_ = true;
    QPointer<SyncSettingsScreen> self(this);
    QPointer<SyncService> sync = sync_;
    auto* dialog = new AccountChangeDialog(this, *sync_->pendingAccountChange());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int answer = co_await openDialog(dialog);
    // The dialog may stay open for long, and no member may be touched before this check. If screen
    // or service has gone, no answer is passed on.
    if (!self || !sync)
        co_return;
    askingAccount_ = false;
    // Closing the dialog in any way other than accepting it counts as a no. The sync that
    // onCloudLoginCompleted held back starts below.
    sync->answerAccountChange(answer == QDialog::Accepted);
    if (vault_ && vault_->isUnlockedWithData())
        runDetached(sync->syncAfterUnlock(), QStringLiteral("syncAfterUnlock"));
}

void SyncSettingsScreen::retryNow() {
    // The timer can fire while a page already taken off the stack still waits for its deletion.
    if (isStillShown(this))
        runDetached(syncNow(), QStringLiteral("SyncSettingsScreen.syncNow"));
}

void SyncSettingsScreen::reportSyncFailure(const QString& message, SyncErrorKind kind) {
    // Updates the banner first through the change signal; the snack bar then repeats the message.
    errors_->reportSyncFailure(message, kind);
    SnackbarOptions options{.background = ThemeColors::of(nullptr).error};
    // A failed apply gets no repeat button, just as it arms no automatic retry.
    if (kind != SyncErrorKind::applyFailed) {
        options.actionLabel = QStringLiteral("Erneut");
        QPointer<SyncSettingsScreen> self(this);
        // The snack bar may outlive the screen, so its action holds a guarded pointer and checks
        // it at the click.
        options.action = [self] {
            if (!isStillShown(self))
                return;
            self->errors_->cancelRetry();
            runDetached(self->syncNow(), QStringLiteral("SyncSettingsScreen.syncNow"));
        };
    }
    showSnackbar(this, message, kScreenMessageMs, std::move(options));
}

QCoro::Task<void> SyncSettingsScreen::syncNow() {
    // Everything needed after the wait is copied into locals here, because this may no longer
    // exist once the coroutine resumes.
    QPointer<SyncSettingsScreen> self(this);
    VaultRef<SyncVault> vault = vault_;
    QPointer<SyncService> sync = sync_;
    if (!vault || !vault->isUnlockedWithData()) {
        showSnackbar(this, vaultLockedText(), kScreenMessageMs);
        co_return;
    }
    // An unlocked vault without file content has nothing to sync, and the run ends without a
    // message.
    if (!vault->currentVaultFileJson() || !vault->file())
        co_return;

    // Every vault the automatic run would sync, each on its own route.
    auto run = std::make_shared<ManualRun>();
    Timers& timers = timers_;
    runDetached(runManualSync(sync, run), QStringLiteral("SyncSettingsScreen.syncNow run"));
    // The timer shares ownership of the run. If the run has already settled when it fires, nothing
    // is marked as timed out.
    std::unique_ptr<Timer> limit = timers.create([run] {
        if (!run->settled->isDone()) {
            run->timedOut = true;
            run->settle();
        }
    });
    limit->start(kManualSyncLimit);
    // Resumes on whichever comes first, the end of the run or the limit.
    co_await *run->settled;
    // The limit is dropped as soon as the wait ends, so it cannot fire during the steps below.
    limit.reset();

    if (!isStillShown(self))
        co_return;
    if (run->timedOut) {
        // The run goes on in the sync service; its outcome no longer reaches this screen.
        self->reportSyncFailure(kTimeoutText, SyncErrorKind::timeout);
        co_return;
    }
    if (run->failure) {
        self->reportSyncFailure(syncScreenFailureText(SyncScreenAction::manualSync, run->failure),
                                syncErrorKindOf(run->failure));
        co_return;
    }
    const QList<VaultSyncReport>& reports = run->reports;
    // With no vault reported there is nothing to say, and a failure shown earlier stays in the
    // banner.
    if (reports.isEmpty())
        co_return;
    // The sync service catches transport failures and answers with an error result: those are
    // still worth the banner and its automatic retry (which runs every vault again).
    if (const VaultSyncReport* failed = retryableFailure(reports)) {
        // A lost connection gets the same offline text as a thrown network failure, while a
        // time-out keeps the message the vault's result came with.
        if (failed->result.failureKind() == SyncFailureKind::network)
            self->reportSyncFailure(syncOfflineText(), SyncErrorKind::network);
        else
            self->reportSyncFailure(failed->result.message(), SyncErrorKind::timeout);
        co_return;
    }
    const VaultSyncReport& current = reports.first();
    // Only a single vault gets the banner for a failed apply. Among several, it becomes one line
    // of the summary below.
    if (current.applied == VaultSyncReport::Applied::failed && reports.size() == 1) {
        self->reportSyncFailure(current.text(), SyncErrorKind::applyFailed);
        co_return;
    }
    // Reached also when some vault failed for a reason not worth a retry: the banner goes and the
    // count starts afresh, and the snack bar carries the news.
    self->errors_->clearSyncError();
    // One failed vault is enough to give the whole summary the error colour.
    const bool bad = std::any_of(reports.begin(), reports.end(), [](const VaultSyncReport& r) { return !r.ok(); });
    showSnackbar(self, manualSyncText(reports), kScreenMessageMs,
                 {.background = bad ? ThemeColors::of(nullptr).error : ThemeColors::of(nullptr).primary});
}

}  // namespace lockmere
