/*
 * Runs the lock screen: it builds the widgets, takes a password or stored biometric keys, and
 * hands them to VaultAccess. State lives in a few members (busy_, errorMessage_, the banner text,
 * the shared lockout), and updateView() derives the widgets from them, so a step changes members
 * first and then calls it. After construction prepareUnlockScreen() restores the lockout before it
 * may start the biometric prompt. The attempts are coroutines that can outlive the screen, so they
 * hold guarded pointers and check them after a wait before touching members.
 */
#include "app/shell/unlock/UnlockScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/shell/ShellFailureText.h"
#include "app/shell/ShellLog.h"
#include "app/shell/frame/AppRoutes.h"
#include "app/shell/unlock/AccessColumn.h"
#include "app/shell/unlock/AccessHeader.h"
#include "app/shell/unlock/BiometricKeyRefresh.h"
#include "app/shell/unlock/LockEmblem.h"
#include "app/shell/unlock/PasswordField.h"
#include "app/shell/unlock/ScreenPresence.h"
#include "app/shell/unlock/UnlockLockout.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/BusyButton.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace lockmere {

namespace {

constexpr char16_t kWarningIcon = 0xe002;  // warning (triangle)
constexpr int kShakeMs = 500;
constexpr int kColumnMargin = 24;

}  // namespace

QString UnlockScreen::lockoutText(int seconds) {
    return QStringLiteral("Zu viele Fehlversuche. Bitte %1s warten.").arg(seconds);
}

// The lockout gets no QObject parent because the shared pointer owns it; a parent would delete it
// a second time, and would end it together with the screen while an attempt may still need it.
UnlockScreen::UnlockScreen(VaultAccess* vault, BiometricKeyService* biometric, QWidget* parent, Timers& timers)
    : Page(QString(), parent),
      vault_(vault),
      biometric_(biometric),
      lockout_(std::make_shared<UnlockLockout>(nullptr, timers)) {
    setObjectName(QStringLiteral("unlockScreen"));
    setAppBarVisible(false);

    column_ = new QWidget;
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    header_ = new AccessHeader(true, QString(), column_, timers);
    header_->setObjectName(QStringLiteral("unlockHeader"));
    layout->addWidget(header_);
    layout->addSpacing(16);

    password_ = new PasswordField(QStringLiteral("Master-Passwort"), true, column_);
    password_->setObjectName(QStringLiteral("unlockPassword"));
    connect(password_, &QLineEdit::returnPressed, this, &UnlockScreen::submitUnlockPassword);
    layout->addWidget(password_);

    message_ = new QLabel(column_);
    message_->setObjectName(QStringLiteral("unlockMessage"));
    message_->setProperty("role", QStringLiteral("error"));
    message_->setWordWrap(true);
    message_->setFont(AppFonts::text(14));
    layout->addWidget(message_);

    layout->addWidget(buildBiometricBanner());

    addButtons(layout);
    layout->addStretch(1);
    setBody(centredScrollColumn(column_));

    setUpShake();
    // The screen is the receiver, so Qt drops this connection when the screen is destroyed, even
    // if a running attempt keeps the lockout alive longer.
    connect(lockout_.get(), &UnlockLockout::changed, this, &UnlockScreen::updateView);
    if (vault_)
        connect(vault_, &VaultAccess::changed, this, &UnlockScreen::updateHeader);
    updateHeader();
    // Needs the banner, the buttons and the header to exist, so it comes after all of them are
    // built. It also hides the message and the banner, which start out empty.
    updateView();
    password_->setFocus(Qt::OtherFocusReason);

    // After the first frame.
    QTimer::singleShot(0, this,
                       [this] { runDetached(prepareUnlockScreen(), QStringLiteral("UnlockScreen: prepare")); });
}

QWidget* UnlockScreen::buildBiometricBanner() {
    banner_ = new QFrame(column_);
    banner_->setObjectName(QStringLiteral("bioBgWarningBanner"));
    // The id selector limits the frame's border and background to the banner itself; the labels
    // inside switch theirs off separately.
    banner_->setStyleSheet(
        QStringLiteral("#bioBgWarningBanner { background: %1; border: 1px solid %2; "
                       "border-radius: 8px; }")
            .arg(cssColor(withOpacity(ThemeColors::of(this).warning, 0.15)), cssColor(ThemeColors::of(this).warning)));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    bannerRow->setSpacing(8);
    auto* bannerIcon = new QLabel(QString(QChar(kWarningIcon)), banner_);
    bannerIcon->setFont(AppFonts::icon(20));
    bannerIcon->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;")
                                  .arg(cssColor(ThemeColors::of(this).warning)));
    bannerRow->addWidget(bannerIcon, 0, Qt::AlignTop);
    bannerText_ = new QLabel(banner_);
    bannerText_->setWordWrap(true);
    bannerText_->setFont(AppFonts::text(13));
    bannerText_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    bannerRow->addWidget(bannerText_, 1);
    return banner_;
}

// Unlock with the password, with biometrics, and the way to "Passwort vergessen?".
void UnlockScreen::addButtons(QVBoxLayout* layout) {
    unlock_ = new BusyButton(QStringLiteral("Entsperren"), column_);
    unlock_->setObjectName(QStringLiteral("unlockButton"));
    connect(unlock_, &QPushButton::clicked, this, &UnlockScreen::submitUnlockPassword);
    layout->addWidget(unlock_);

    biometricButton_ = new QPushButton(glyphIcon(icons::fingerprint, ThemeColors::of(this).primary),
                                       QStringLiteral("Mit Biometrie entsperren"), column_);
    biometricButton_->setObjectName(QStringLiteral("biometricUnlockButton"));
    biometricButton_->setProperty("variant", QStringLiteral("outlined"));
    biometricButton_->setCursor(Qt::PointingHandCursor);
    connect(biometricButton_, &QPushButton::clicked, this,
            [this] { runDetached(unlockWithBiometrics(), QStringLiteral("UnlockScreen: biometric")); });
    layout->addWidget(biometricButton_, 0, Qt::AlignHCenter);

    forgot_ = new QPushButton(QStringLiteral("Passwort vergessen?"), column_);
    forgot_->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot_->setProperty("variant", QStringLiteral("text"));
    forgot_->setCursor(Qt::PointingHandCursor);
    connect(forgot_, &QPushButton::clicked, this, &UnlockScreen::openForgotPassword);
    layout->addWidget(forgot_, 0, Qt::AlignHCenter);
}

// The animation only supplies a progress value from 0 to 1; applyShake() turns it into margins.
// The finished handler applies 1.0 once more, which puts the column back at its resting position.
void UnlockScreen::setUpShake() {
    shake_ = new QVariantAnimation(this);
    shake_->setDuration(kShakeMs);
    shake_->setStartValue(0.0);
    shake_->setEndValue(1.0);
    connect(shake_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyShake(v.toDouble()); });
    connect(shake_, &QVariantAnimation::finished, this, [this] { applyShake(1.0); });
}

UnlockScreen::~UnlockScreen() {
    // Stopped first so that no further step reaches applyShake(), which works on column_.
    shake_->stop();
    password_->clear();
}

void UnlockScreen::setShakeDurationForTesting(int ms) { shake_->setDuration(ms); }

bool UnlockScreen::isShaking() const { return shake_->state() == QAbstractAnimation::Running; }

// Runs at construction and on each change the vault reports, so the subtitle follows the current
// record's name. Without a vault or a record it falls back to a fixed name.
void UnlockScreen::updateHeader() {
    const std::optional<VaultRecord> record = vault_ ? vault_->currentRecord() : std::nullopt;
    header_->setSubtitle(record ? record->name : QStringLiteral("Standard"));
}

// Called for every change of state, including each lockout tick, which is how the seconds in the
// message count down. It must stay cheap and free of side effects other than the focus at the end
// of a lockout.
void UnlockScreen::updateView() {
    const bool lockedOut = lockout_->isLockedOut();
    // The end of a lockout hands the field back for typing.
    const bool lockoutEnded = wasLockedOut_ && !lockedOut;
    // Stored only after lockoutEnded has been worked out from the old value. That makes the end of
    // a lockout visible in exactly one call, so later updates don't pull the focus back to the
    // field.
    wasLockedOut_ = lockedOut;
    // A running lockout takes precedence over an error. The error is kept in errorMessage_ and
    // appears once the lockout is over, unless it has been reset by then.
    if (lockedOut) {
        message_->setText(lockoutText(lockout_->remainingSeconds().value_or(0)));
        message_->show();
    } else if (errorMessage_) {
        message_->setText(*errorMessage_);
        message_->show();
    } else {
        message_->clear();
        message_->hide();
    }
    banner_->setVisible(backgroundKeyWarning_.has_value());
    bannerText_->setText(backgroundKeyWarning_.value_or(QString()));
    // Busy and locked are separate states of the button: busy_ covers a running attempt, the
    // lockout only blocks the action.
    unlock_->setBusy(busy_);
    unlock_->setActionEnabled(!lockedOut);
    biometricButton_->setVisible(biometricEnabled_);
    biometricButton_->setEnabled(!busy_);
    forgot_->setEnabled(!busy_);
    header_->emblem()->setGlyph(busy_ ? icons::lockOpen : icons::lock);
    if (lockoutEnded)
        focusPassword();
}

void UnlockScreen::focusPassword() {
    // In an inactive or hidden window this makes the field the window's focus widget, so that
    // it has the focus as soon as the window is activated.
    if (password_->isEnabled())
        password_->setFocus(Qt::OtherFocusReason);
}

void UnlockScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Done on showing because window() depends on the parent chain, which may not be complete in
    // the constructor. Qt keeps a filter only once per object, so showing the screen repeatedly
    // doesn't deliver events twice.
    window()->installEventFilter(this);
    focusPassword();
    // Again once the page switch that showed the screen is over: the page that had the focus
    // is hidden after this one is shown and would pass its focus along the chain.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            focusPassword();
    });
}

void UnlockScreen::submitUnlockPassword() {
    // Return in the field leads here as well as the button, so disabling the button alone would
    // not hold back an attempt during a lockout or a second one while the first is running.
    if (lockout_->isLockedOut() || busy_)
        return;
    const QString password = password_->text();
    // An empty field is answered here and never reaches attemptPasswordUnlock(), so it does not
    // count as a failed attempt.
    if (password.isEmpty()) {
        errorMessage_ = QStringLiteral("Bitte Master-Passwort eingeben");
        updateView();
        return;
    }
    runDetached(attemptPasswordUnlock(password), QStringLiteral("UnlockScreen: unlock"));
}

// Takes the password by value because the coroutine outlives the caller's string. Whatever the
// outcome, the lockout hears of it first; the screen is updated only if it is still there.
QCoro::Task<void> UnlockScreen::attemptPasswordUnlock(QString password) {
    if (lockout_->isLockedOut())
        co_return;
    QPointer<UnlockScreen> self(this);
    QPointer<VaultAccess> vault = vault_;
    // Counting does not depend on this screen: an attempt that ends after it went away is
    // still counted and saved.
    std::shared_ptr<UnlockLockout> lockout = lockout_;
    busy_ = true;
    errorMessage_.reset();
    updateView();

    bool unlocked = false;
    std::optional<QString> failure;
    try {
        // A vault that is gone takes the same path as a failed unlock, so its message is produced
        // by the handlers below.
        if (!vault)
            throw vaultLockedError();
        co_await vault->unlockWithPassword(password);
        unlocked = true;
    } catch (const VaultServiceException& e) {
        // Failures the vault service reports go straight to the user as text; anything else is
        // also logged.
        failure = shellFailureText(ShellAction::unlock, e);
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("UnlockScreen: unlock"), e);
        failure = shellFailureText(ShellAction::unlock, e);
    }
    password.fill(QChar(0));
    // Goes through self because the screen, and the field with it, may have been destroyed during
    // the unlock.
    if (self)
        self->password_->clear();

    if (unlocked) {
        // Runs on the local shared pointer, so the count is cleared even without a screen. busy_
        // stays set until the stored keys have been handled.
        co_await lockout->recordSuccess();
        if (self) {
            self->busy_ = false;
            self->updateView();
        }
        // The start gate is about to replace the screen; the key refresh runs on regardless.
        if (self)
            self->startBackgroundKeyRefresh();
        else
            runDetached([](QPointer<VaultAccess> v) -> QCoro::Task<void> { co_await refreshBiometricKeys(v); }(vault),
                        QStringLiteral("UnlockScreen: key refresh"));
        co_return;
    }

    // Comes before the check of isLockedOut() below, which must already see a lockout started by
    // this failure. It also emits changed(), so the view shows the waiting time at once.
    lockout->recordFailure();
    if (!isScreenStillShown(self)) {
        if (self) {
            self->busy_ = false;
            self->updateView();
        }
        co_return;
    }
    startShake();
    // With a lockout running its text is shown instead, and errorMessage_ stays empty, so no old
    // error turns up when the lockout ends.
    if (!lockout->isLockedOut())
        errorMessage_ = failure;
    busy_ = false;
    updateView();
    focusPassword();
}

void UnlockScreen::startBackgroundKeyRefresh() {
    QPointer<UnlockScreen> self(this);
    QPointer<VaultAccess> vault = vault_;
    // The guarded pointers are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    runDetached(
        [](QPointer<UnlockScreen> screen, QPointer<VaultAccess> v) -> QCoro::Task<void> {
            const bool ok = co_await refreshBiometricKeys(v);
            // Only the banner belongs to the screen.
            if (!isScreenStillShown(screen))
                co_return;
            // Only failures in a row lead to the warning. Two failures, a success and another
            // failure leave the count at 1; a third failure without a success in between sets the
            // banner text. A success removes both the count and the text.
            if (ok) {
                if (screen->backgroundKeyFailures_ >= 1) {
                    screen->backgroundKeyFailures_ = 0;
                    screen->backgroundKeyWarning_.reset();
                }
            } else if (++screen->backgroundKeyFailures_ >= 3) {
                screen->backgroundKeyWarning_ = QStringLiteral(
                    "Biometrische Schlüssel für weitere Tresore konnten nicht aktualisiert werden. Bitte einmal mit "
                    "Passwort entsperren oder Biometrie in den Einstellungen neu einrichten.");
            }
            screen->updateView();
        }(self, vault),
        QStringLiteral("UnlockScreen: key refresh"));
}

QCoro::Task<void> UnlockScreen::prepareUnlockScreen() {
    QPointer<UnlockScreen> self(this);
    std::shared_ptr<UnlockLockout> lockout = lockout_;
    // The stored lockout has to be in place before the biometric start further down, because
    // unlockWithBiometrics() gives way to a running lockout and could not see one that is not
    // loaded yet.
    co_await lockout->load();
    if (!isScreenStillShown(self))
        co_return;
    if (vault_) {
        if (const std::optional<QString> text = vault_->errorText())
            errorMessage_ = text;
    }
    updateView();
    co_await checkBiometricAndAutoStart();
    if (self)
        self->prepared_ = true;
}

// Shows the biometric button if biometrics are switched on and then starts the prompt, now or
// later. An unreadable setting is logged and leaves the button as it was, so the password remains
// the way in.
QCoro::Task<void> UnlockScreen::checkBiometricAndAutoStart() {
    QPointer<UnlockScreen> self(this);
    bool enabled = false;
    try {
        enabled = co_await BiometricKeyService::isEnabled();
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("UnlockScreen: biometric state unreadable"), e);
        co_return;
    }
    if (!isScreenStillShown(self))
        co_return;
    biometricEnabled_ = enabled;
    updateView();
    if (!enabled)
        co_return;
    // The system prompt comes up only in front of a visible window (not while the program
    // starts minimised to the tray); otherwise it waits until the window is shown.
    if (windowIsVisible()) {
        // Detached, so that preparing the screen does not wait for the user to answer the prompt.
        runDetached(unlockWithBiometrics(), QStringLiteral("UnlockScreen: biometric auto-start"));
    } else {
        // The flag is taken up by eventFilter() and cleared by startPendingAutoStart(). The filter
        // may already be there from showEvent(); Qt then merely moves it to the front.
        autoStartPending_ = true;
        window()->installEventFilter(this);
    }
}

bool UnlockScreen::windowIsVisible() const {
    const QWidget* w = window();
    return w && w->isVisible() && !w->isMinimized();
}

// Serves two purposes on the window's events: giving the field the focus on activation, and
// noticing when a postponed biometric start can go ahead. The event itself is passed on to the
// base class.
bool UnlockScreen::eventFilter(QObject* watched, QEvent* event) {
    // Restored from the tray or the taskbar: typing goes into the field unless the user had put
    // the focus elsewhere on this screen.
    if (watched == window() && event->type() == QEvent::WindowActivate && isVisible()) {
        const QWidget* focused = window()->focusWidget();
        if (!focused || !isAncestorOf(focused))
            focusPassword();
    }
    if (autoStartPending_ && watched == window() &&
        (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange ||
         event->type() == QEvent::WindowActivate)) {
        // Deferred to the event loop: the window is still being shown.
        QTimer::singleShot(0, this, &UnlockScreen::startPendingAutoStart);
    }
    return Page::eventFilter(watched, event);
}

void UnlockScreen::startPendingAutoStart() {
    // Showing a window can bring several of the watched events, each queuing a call. The first
    // that finds the window visible clears the flag and starts the prompt; the others return here.
    // While the window is still hidden or minimised the flag stays set for the next event.
    if (!autoStartPending_ || !windowIsVisible() || !isScreenStillShown(this))
        return;
    autoStartPending_ = false;
    runDetached(unlockWithBiometrics(), QStringLiteral("UnlockScreen: biometric auto-start"));
}

QCoro::Task<void> UnlockScreen::unlockWithBiometrics() {
    // The biometric button is not disabled by a lockout, so the attempt is turned away here,
    // before any prompt.
    if (lockout_->isLockedOut())
        co_return;
    QPointer<UnlockScreen> self(this);
    QPointer<VaultAccess> vault = vault_;
    BiometricKeyService* biometric = biometric_;
    std::optional<QString> message;
    try {
        const bool enabled = co_await BiometricKeyService::isEnabled();
        if (!enabled || !isScreenStillShown(self) || !biometric)
            co_return;
        std::optional<BiometricKeyService::KeyMap> keys = co_await biometric->loadKeys();
        // No keys means the attempt ends quietly, without a message.
        if (!keys || !isScreenStillShown(self))
            co_return;
        // A lockout that started while the prompt was up wins.
        if (lockout_->isLockedOut())
            co_return;
        const auto legacy = keys->find(QStringLiteral("default"));
        const std::optional<VaultRecord> record = vault ? vault->currentRecord() : std::nullopt;
        // A map with "default" as its only entry takes the legacy path. With more entries, or
        // another id, the current vault's own id must be among them: keys for "a" while "b" is
        // current lead to the message below.
        if (keys->size() == 1 && legacy != keys->end()) {
            // Moved out before keys is reset, because legacy points into that map and is invalid
            // afterwards.
            SecureBytes key = std::move(legacy->second);
            keys.reset();
            try {
                co_await unlockWithLegacyBiometricKey(std::move(key));
            } catch (const std::exception& e) {
                logFailure(lcShell(), QStringLiteral("UnlockScreen: legacy biometric key"), e);
                message = shellFailureText(ShellAction::legacyBiometricUnlock, e);
            }
        } else if (record && keys->contains(record->id)) {
            VaultAccess::KeyMap map = std::move(*keys);
            keys.reset();
            co_await unlockWithBiometricKeys(std::move(map));
        } else {
            message = QStringLiteral("Kein Biometrie-Schlüssel für diesen Tresor. Bitte mit Passwort entsperren.");
        }
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("UnlockScreen: biometric unlock"), e);
        message = shellFailureText(ShellAction::biometricUnlock, e);
    }
    // openWithStoredKey() shows the failures it catches itself and message stays empty then, so
    // its text is not overwritten here.
    if (message && isScreenStillShown(self)) {
        errorMessage_ = message;
        updateView();
    }
}

QCoro::Task<void> UnlockScreen::unlockWithBiometricKeys(VaultAccess::KeyMap keys) {
    // Shared, so the opening step can be a copyable function; the service copies the keys.
    auto held = std::make_shared<VaultAccess::KeyMap>(std::move(keys));
    // The step moves the keys out of the shared holder, so it can be run only once; a second call
    // would find them gone.
    StoredKeyOpening opening = [held](VaultAccess& vault) { return vault.unlockWithStoredKeys(std::move(*held)); };
    QCoro::Task<void> run = openWithStoredKey(std::move(opening));
    co_await run;
}

QCoro::Task<void> UnlockScreen::unlockWithLegacyBiometricKey(SecureBytes key) {
    // Same pattern as for the key map, with a single key. The record is looked up when the step
    // runs, and without one the vault is opened with no user id.
    auto held = std::make_shared<SecureBytes>(std::move(key));
    StoredKeyOpening opening = [held](VaultAccess& vault) {
        const std::optional<VaultRecord> record = vault.currentRecord();
        return vault.openWithKey(std::move(*held), record ? record->userId : std::nullopt);
    };
    QCoro::Task<void> run = openWithStoredKey(std::move(opening));
    co_await run;
}

// Common frame for both kinds of stored key: it sets the busy state, runs the given step and shows
// the result. It reports nothing to the lockout, so the count of failed passwords stays as it is
// whether the step succeeds or fails.
QCoro::Task<void> UnlockScreen::openWithStoredKey(StoredKeyOpening opening) {
    QPointer<UnlockScreen> self(this);
    QPointer<VaultAccess> vault = vault_;
    busy_ = true;
    errorMessage_.reset();
    updateView();
    std::optional<QString> failure;
    bool shake = false;
    try {
        if (!vault)
            throw vaultLockedError();
        co_await opening(*vault);
    } catch (const VaultServiceException& e) {
        failure = shellFailureText(ShellAction::unlock, e);
        // Only failures reported by the vault service shake the column; other errors show their
        // text without movement.
        shake = true;
    } catch (const std::exception& e) {
        failure = shellFailureText(ShellAction::unlock, e);
    }
    if (!isScreenStillShown(self))
        co_return;
    if (shake)
        startShake();
    // Empty after a success, which clears the message.
    errorMessage_ = failure;
    busy_ = false;
    updateView();
}

void UnlockScreen::openForgotPassword() {
    if (busy_)
        return;
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushNamed(routes::forgotPassword);
}

void UnlockScreen::startShake() {
    // Qt ignores start() on a running animation, so it is stopped first to let a second failure
    // shake from the beginning.
    shake_->stop();
    shake_->start();
}

// 10 px to either side, flipping direction eight times in 500 ms and coming to rest.
void UnlockScreen::applyShake(double t) {
    // Rounding t * 8 yields the steps 0 to 8, and odd ones push left. At t = 0.125 the step is 1
    // and the offset -9, giving side margins of 15 and 33; at t = 0.5 it is 4 and +5, giving 29
    // and 19; at t = 1 both are 24.
    const int reversal = static_cast<int>(std::lround(t * 8));
    const double direction = reversal % 2 == 1 ? -1.0 : 1.0;
    const int offset = static_cast<int>(std::lround(10.0 * (1.0 - t) * direction));
    // The offset is added on one side and taken off the other, so the margins always sum to 48 and
    // the column moves without changing its width.
    if (QWidget* holder = column_->parentWidget(); holder && holder->layout())
        holder->layout()->setContentsMargins(kColumnMargin + offset, 32, kColumnMargin - offset, 24);
}

}  // namespace lockmere
