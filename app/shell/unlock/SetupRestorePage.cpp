/*
 * Restores vaults from a cloud provider and unlocks them with the master password. A tap on a row
 * reaches tapRow() through the event filter and starts a sign-in; the sync service's change signal
 * then leads to refresh(), which decides from the service, restoring_ and errorMessage_ what is
 * visible. restoreFromCloud() downloads, initializes, unlocks and may offer biometrics, in that
 * order. Code that changes page state does so first and calls refresh() afterwards. The page and
 * the vault may vanish during a wait, so the coroutines hold QPointers to them and check again.
 */
#include "app/shell/unlock/SetupRestorePage.h"

#include "app/core/async/Detached.h"
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/platform/Platform.h"
#include "app/platform/ProtectedStore.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/ShellLog.h"
#include "app/shell/frame/StartGate.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/ScreenPresence.h"
#include "app/shell/unlock/VaultAccess.h"
#include "app/sync/SyncService.h"
#include "app/sync/screens/CloudAccountForm.h"
#include "app/sync/screens/SyncScreenParts.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// What one provider row shows. The name is UTF-8 text and is converted where it is used.
struct RowLook {
    SyncProvider provider;
    const char* name;
    char16_t icon;
    QColor color;
};

// The order here is the order of the rows on the page. A new provider also needs a branch in
// tapRow(), whose direct sign-in handles the drives one by one.
const RowLook kRows[] = {
    {SyncProvider::dropbox, "Dropbox", syncicons::cloudOutline, QColor(0x00, 0x61, 0xFF)},
    {SyncProvider::gdrive, "Google Drive", syncicons::addToDrive, QColor(0x42, 0x85, 0xF4)},
    {SyncProvider::onedrive, "OneDrive", syncicons::cloudQueue, QColor(0x00, 0x78, 0xD4)},
    {SyncProvider::tandrel, "Tandrel Cloud", syncicons::cloudOutline, QColor(0x00, 0xDD, 0x44)},
};

// The tappable row of one provider; `end` receives its trailing chevron.
QFrame* providerRow(const RowLook& look, QWidget* parent, QLabel*& end) {
    const ThemeColors& c = ThemeColors::of(nullptr);
    auto* row = new QFrame(parent);
    // The name is unique for each provider because refresh() uses it as the style sheet selector
    // of this one row.
    row->setObjectName(QStringLiteral("restoreRow_") + enumName(look.provider));
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(QString::fromUtf8(look.name));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 10, 12, 10);
    rowLayout->setSpacing(12);
    auto* square = new QFrame(row);
    square->setObjectName(QStringLiteral("restoreSquare"));
    square->setFixedSize(40, 40);
    square->setStyleSheet(QStringLiteral("#restoreSquare { background: %1; border: none; border-radius: 10px; }")
                              .arg(cssColor(withOpacity(look.color, 0.15))));
    auto* squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(glyphLabel(look.icon, 22, look.color, square));
    rowLayout->addWidget(square);
    QLabel* name = plainLabel(QString::fromUtf8(look.name), 15, row, QFont::Medium);
    name->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // Lets clicks on the name go to the row, whose events the page filters.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(name, 1);
    end = glyphLabel(icons::chevronRight, 22, c.secondaryText, row);
    rowLayout->addWidget(end);
    return row;
}

}  // namespace

// A count of 1 gets the text without a number; 3 gives "3 Tresore wiederhergestellt!" followed by
// the question. restoreFromCloud() does not get here with 0, because it unlocks nothing in that
// case.
QString SetupRestorePage::biometricOfferText(int count) {
    if (count == 1)
        return QStringLiteral("Möchtest du den Tresor zukünftig mit Fingerabdruck oder Gesichtserkennung entsperren?");
    return QStringLiteral(
               "%1 Tresore wiederhergestellt!\n\nMöchtest du zukünftig mit Fingerabdruck oder "
               "Gesichtserkennung entsperren?")
        .arg(count);
}

SetupRestorePage::SetupRestorePage(VaultAccess* vault, BiometricKeyService* biometric, SyncService* sync, Hooks hooks,
                                   QWidget* parent)
    : QWidget(parent), vault_(vault), biometric_(biometric), sync_(sync), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("setupRestorePage"));
    const ThemeColors& c = ThemeColors::of(nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QLabel* heading = plainLabel(QStringLiteral("Tresor wiederherstellen"), 20, this, QFont::DemiBold);
    layout->addWidget(heading);
    QLabel* intro = plainLabel(
        QStringLiteral("Verbinde dich mit deinem Cloud-Anbieter um deinen bestehenden Tresor herunterzuladen."), 14,
        this);
    intro->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(intro);

    for (const RowLook& look : kRows) {
        QLabel* end = nullptr;
        QFrame* row = providerRow(look, this, end);
        // The rows are plain frames without a click signal, so the page watches their mouse events
        // in eventFilter().
        row->installEventFilter(this);
        rows_[look.provider] = row;
        rowEnds_[look.provider] = end;
        layout->addWidget(row);
    }

    // Without a sync service there is no form, so later uses of cloudForm_ test it first.
    if (sync_) {
        // Signed in here, like the drives: the password section follows the sync service.
        cloudForm_ = new CloudAccountForm(
            sync_, [this] { refresh(); }, nullptr, this);
        cloudForm_->setObjectName(QStringLiteral("restoreCloudForm"));
        cloudForm_->hide();
        layout->addWidget(cloudForm_);
    }

    layout->addWidget(buildPasswordSection());

    errorBox_ = messageBox(QStringLiteral("restoreError"), icons::error, c.error, QString(), this);
    // refresh() writes to this label without a check, so the name searched for must match the one
    // the box gives its text label.
    errorLabel_ = errorBox_->findChild<QLabel*>(QStringLiteral("restoreErrorText"));
    layout->addWidget(errorBox_);

    layout->addWidget(buildWaitingSection());

    back_ = syncTextButton(QStringLiteral("Zurück"), this);
    back_->setObjectName(QStringLiteral("restoreBackButton"));
    connect(back_, &QPushButton::clicked, this, [this] {
        // Cleared before leaving, so an old message is not still there if the page is shown again.
        clearError();
        if (hooks_.back)
            hooks_.back();
    });
    layout->addWidget(back_, 0, Qt::AlignLeft);
    layout->addStretch(1);

    if (sync_)
        connect(sync_, &SyncService::changed, this, &SetupRestorePage::refresh);
    // Must come after all sections are built, because refresh() uses the password section, the
    // button, the error box and the waiting line without null checks.
    refresh();
}

QWidget* SetupRestorePage::buildPasswordSection() {
    const ThemeColors& c = ThemeColors::of(nullptr);
    passwordSection_ = new QWidget(this);
    passwordSection_->setObjectName(QStringLiteral("restorePasswordSection"));
    auto* section = new QVBoxLayout(passwordSection_);
    section->setContentsMargins(0, 4, 0, 0);
    section->setSpacing(12);
    section->addWidget(messageBox(QStringLiteral("restoreConnected"), icons::check, c.primary,
                                  QStringLiteral("Verbunden! Gib dein Master-Passwort ein um den Tresor "
                                                 "herunterzuladen."),
                                  passwordSection_));
    password_ = new PasswordField(QStringLiteral("Master-Passwort"), true, passwordSection_);
    password_->setObjectName(QStringLiteral("restorePassword"));
    // Enter and the button start the same coroutine; its restoring_ guard turns away a second
    // start while one is running.
    connect(password_, &QLineEdit::returnPressed, this,
            [this] { runDetached(restoreFromCloud(), QStringLiteral("SetupWizard: restore")); });
    section->addWidget(password_);
    restore_ = new ProgressButton(QStringLiteral("Tresor wiederherstellen"), icons::cloudDownload, passwordSection_);
    restore_->setObjectName(QStringLiteral("restoreButton"));
    restore_->setBusyLabel(QStringLiteral("Wird heruntergeladen..."));
    connect(restore_, &QPushButton::clicked, this,
            [this] { runDetached(restoreFromCloud(), QStringLiteral("SetupWizard: restore")); });
    section->addWidget(restore_);
    return passwordSection_;
}

QWidget* SetupRestorePage::buildWaitingSection() {
    waiting_ = new QWidget(this);
    waiting_->setObjectName(QStringLiteral("restoreWaitingLine"));
    auto* waitingLayout = new QVBoxLayout(waiting_);
    waitingLayout->setContentsMargins(0, 8, 0, 8);
    waitingLayout->setSpacing(8);
    waitingLayout->addWidget(new ProgressCircle(28, waiting_), 0, Qt::AlignHCenter);
    QLabel* waitingText = plainLabel(QStringLiteral("Warte auf Anmeldung im Browser..."), 13, waiting_);
    QFont italic = waitingText->font();
    italic.setItalic(true);
    waitingText->setFont(italic);
    waitingText->setAlignment(Qt::AlignHCenter);
    waitingText->setProperty("role", QStringLiteral("secondary"));
    waitingLayout->addWidget(waitingText);
    cancelLogin_ = syncTextButton(QStringLiteral("Abbrechen"), waiting_);
    cancelLogin_->setObjectName(QStringLiteral("restoreCancelLogin"));
    // Only tells the service to stop. The waiting line disappears at the next refresh(), which
    // asks the service whether it still awaits a login.
    connect(cancelLogin_, &QPushButton::clicked, this, [this] {
        if (sync_)
            sync_->cancelOAuth();
    });
    waitingLayout->addWidget(cancelLogin_, 0, Qt::AlignHCenter);
    return waiting_;
}

// The field is a child widget and is released after this body, so it can still be used here.
SetupRestorePage::~SetupRestorePage() { password_->clear(); }

QFrame* SetupRestorePage::row(SyncProvider provider) const {
    auto found = rows_.find(provider);
    return found == rows_.end() ? nullptr : found->second;
}

// Both conditions count: a provider that is active but not connected is shown as a plain row and
// can be tapped.
bool SetupRestorePage::isRowConnected(SyncProvider provider) const {
    return sync_ && sync_->activeProvider() == provider && sync_->isSyncConnected();
}

void SetupRestorePage::clearError() {
    errorMessage_.reset();
    refresh();
}

// Brings the widgets in line with the current state without changing that state, so it can be
// called repeatedly and from signals.
void SetupRestorePage::refresh() {
    const ThemeColors& c = ThemeColors::of(nullptr);
    for (auto& [provider, row] : rows_) {
        const bool connected = isRowConnected(provider);
        // The first arg() fills %1 and %2 together; each later one replaces the lowest number
        // left, so the order of the calls matters. A connected row gets a 2 px border in the
        // primary colour, the others 1 px in the outline colour. The name selector keeps the
        // border off the child widgets.
        row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                               .arg(row->objectName(), cssColor(c.surface))
                               .arg(connected ? 2 : 1)
                               .arg(cssColor(connected ? c.primary : c.outline)));
        row->setCursor(connected ? Qt::ArrowCursor : Qt::PointingHandCursor);
        QLabel* end = rowEnds_[provider];
        end->setText(glyphText(connected ? icons::checkCircle : icons::chevronRight));
        setLabelColor(end, connected ? c.primary : c.secondaryText);
    }
    // A connection to one of the providers is enough, whichever row it belongs to.
    passwordSection_->setVisible(sync_ && sync_->isSyncConnected());
    // Once the account is connected its form has done its work, and the password section takes
    // over.
    if (cloudForm_ && isRowConnected(SyncProvider::tandrel))
        cloudForm_->hide();
    restore_->setBusy(restoring_);
    errorLabel_->setText(errorMessage_.value_or(QString()));
    errorBox_->setVisible(errorMessage_.has_value());
    waiting_->setVisible(sync_ && sync_->isAwaitingOAuth());
}

bool SetupRestorePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (auto& [provider, row] : rows_) {
            if (row != watched)
                continue;
            auto* mouse = static_cast<QMouseEvent*>(event);
            // As with a button, only a left release inside the row counts, so dragging off the row
            // before letting go cancels the tap.
            if (mouse->button() == Qt::LeftButton && row->rect().contains(mouse->position().toPoint()))
                tapRow(provider);
            // The release is consumed for a row even when it did not count as a tap.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SetupRestorePage::tapRow(SyncProvider provider) {
    if (isRowConnected(provider))
        return;
    // This provider signs in through the form on the page, not in the browser, so the tap only
    // opens the form and moves the focus to the email field.
    if (provider == SyncProvider::tandrel) {
        if (cloudForm_) {
            cloudForm_->show();
            cloudForm_->emailField()->setFocus();
        }
        return;
    }
    if (cloudForm_)
        cloudForm_->hide();
    // A set hook replaces the direct sign-in and is used even without a sync service.
    if (hooks_.connectDrive) {
        hooks_.connectDrive(provider);
        return;
    }
    if (!sync_)
        return;
    // The login ends in the browser; the page follows the sync service's notifications.
    auto connectDrive = [](QPointer<SyncService> sync, SyncProvider drive) -> QCoro::Task<void> {
        if (!sync)
            co_return;
        if (drive == SyncProvider::dropbox)
            co_await sync->connectDropbox();
        else if (drive == SyncProvider::gdrive)
            co_await sync->connectGDrive();
        else if (drive == SyncProvider::onedrive)
            co_await sync->connectOneDrive();
    };
    // The lambda captures nothing and receives its values as parameters, because a coroutine keeps
    // its parameters but not the captures of a lambda that ends with this function. The QPointer
    // covers a service deleted before the coroutine starts.
    runDetached(connectDrive(sync_, provider), QStringLiteral("SetupWizard: connect drive"));
}

QCoro::Task<void> SetupRestorePage::restoreFromCloud() {
    // Covers Enter and the button alike. restoring_ is set further down before the first wait, so
    // no second run can slip in between.
    if (restoring_)
        co_return;
    if (password_->text().isEmpty()) {
        errorMessage_ = QStringLiteral("Bitte Master-Passwort eingeben.");
        refresh();
        co_return;
    }
    QPointer<SetupRestorePage> self(this);
    QPointer<VaultAccess> vault = vault_;
    QPointer<SyncService> sync = sync_;
    // Leaves before restoring_ is set, so the button is not left in its busy state.
    if (!vault || !sync)
        co_return;
    restoring_ = true;
    errorMessage_.reset();
    refresh();
    // The gate keeps the wizard while the service passes through loading and locked, and
    // through the biometric offer after the unlock; it switches to the home screen afterwards.
    StartGate::Hold hold = StartGate::holdFor(this);

    QString password = password_->text();
    std::optional<QString> failure;
    int count = 0;
    bool unlocked = false;
    try {
        count = co_await sync->restoreVaultsFromCloud();
        // If the user left during the download, the run stops before the vault is initialized or
        // unlocked. The check also returns false for a deleted page.
        if (!isScreenStillShown(self)) {
            password.fill(QChar(0));
            co_return;
        }
        if (count == 0) {
            failure = QStringLiteral("Kein Tresor in der Cloud gefunden.");
        } else {
            // The vault can disappear during each wait, so it is tested again before each use.
            // Throwing leads to the same message handling as a failed call.
            if (!vault)
                throw VaultServiceException(QStringLiteral("Wiederherstellung fehlgeschlagen."));
            // Runs after the download and before the unlock, so the vault service takes up the
            // restored vaults first.
            co_await vault->initialize();
            if (!vault)
                throw VaultServiceException(QStringLiteral("Wiederherstellung fehlgeschlagen."));
            co_await vault->unlockWithPassword(password);
            // Reached only if the unlock did not throw; the biometric offer below depends on it.
            unlocked = true;
            if (self)
                self->password_->clear();
        }
    } catch (const VaultServiceException& e) {
        failure = shellFailureText(ShellAction::restore, e);
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("SetupWizard: restore"), e);
        failure = shellFailureText(ShellAction::restore, e);
    }
    password.fill(QChar(0));
    password.clear();
    // After a failure, including an empty cloud, the password has to be typed again for the next
    // attempt.
    if (failure && self)
        self->password_->clear();

    // The page check comes first because it also rules out a null self, which the following
    // conditions dereference. A missing hook counts as biometrics not being available.
    if (unlocked && isScreenStillShown(self) && self->hooks_.biometricAvailable && self->hooks_.biometricAvailable()) {
        // Has its own try block because the vault is already unlocked here: an error in the offer
        // is logged and reported but does not undo the restore.
        try {
            co_await self->offerBiometrics(count);
        } catch (const std::exception& e) {
            logFailure(lcShell(), QStringLiteral("SetupWizard: biometric offer"), e);
            if (self)
                self->password_->clear();
            failure = shellFailureText(ShellAction::restore, e);
        }
    }
    // From here on page members are written, so a page that is gone or no longer shown ends the
    // run without a change.
    if (!isScreenStillShown(self))
        co_return;
    if (failure)
        self->errorMessage_ = failure;
    self->restoring_ = false;
    self->refresh();
}

QCoro::Task<bool> SetupRestorePage::askForBiometrics(int count) {
    auto* dialog = new AppDialog(this, QStringLiteral("Biometrie aktivieren?"));
    dialog->setObjectName(QStringLiteral("restoreBiometricDialog"));
    dialog->setMessage(biometricOfferText(count));
    dialog->addAction(QStringLiteral("Nein"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Ja"), QDialog::Accepted, AppDialog::ActionStyle::filled);
    // The dialog deletes itself after closing, so only the answer is used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int answer = co_await openDialog(dialog);
    // Any result other than Accepted counts as no, including a dismissed dialog.
    co_return answer == QDialog::Accepted;
}

QCoro::Task<void> SetupRestorePage::offerBiometrics(int count) {
    QPointer<SetupRestorePage> self(this);
    QPointer<VaultAccess> vault = vault_;
    BiometricKeyService* biometric = biometric_;
    if (!vault || !biometric)
        co_return;
    // Without a master key there is nothing to store, so the question is not asked at all.
    if (!vault->masterKeyCopy())
        co_return;
    const bool yes = co_await askForBiometrics(count);
    // The answer may arrive after the page was left or the vault went away; both count like a no.
    if (!yes || !isScreenStillShown(self) || !vault)
        co_return;
    const bool passed = co_await biometric->authenticate(QStringLiteral("Biometrie für Lockmere aktivieren"));
    // A failed or cancelled authentication ends the offer quietly, with nothing stored and no
    // error shown.
    if (!passed || !vault)
        co_return;
    VaultAccess::KeyMap keys = vault->unlockedVaultKeys();
    // With no keys per vault, the single master key is stored instead. That requires a recent
    // authentication proof and a key that is still available; if either is missing, nothing is
    // stored.
    if (keys.empty()) {
        std::optional<BiometricAuthProof> proof = biometric->recentAuthProof();
        std::optional<SecureBytes> key = vault->masterKeyCopy();
        if (proof && key)
            co_await biometric->storeLegacyKeyWithProof(std::move(*key), *proof);
        co_return;
    }
    // The copies are wiped by the store once written.
    co_await BiometricKeyService::storeKeys(std::move(keys));
    // Written after the keys, so if storing them throws, the entry is not set to true.
    co_await Platform::protectedStore().write(BiometricKeyService::enabledEntry(), QStringLiteral("true"));
}

}  // namespace lockmere
