/*
 * Maps the vault state to one screen and swaps the widget in a stacked layout. A change of state
 * runs through onVaultChanged and rebuild, which schedules the after-unlock sync and then shows
 * the chosen screen, unless a Hold is alive. The last Hold to end queues the same choice again,
 * made from the state at that moment.
 */
#include "app/shell/frame/StartGate.h"

#include "app/core/vault/VaultService.h"
#include "app/ui/dialogs/OpeningIndicator.h"
#include "app/ui/navigation/FrameworkErrors.h"

#include <QStackedLayout>
#include <QTimer>

namespace lockmere {

StartGate::StartGate(VaultService& vaultService, Screens screens, std::function<void()> startAfterUnlockSync,
                     QWidget* parent)
    : QWidget(parent),
      vault_(vaultService),
      screens_(std::move(screens)),
      startAfterUnlockSync_(std::move(startAfterUnlockSync)),
      layout_(new QStackedLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&vault_, &VaultService::changed, this, &StartGate::onVaultChanged);
    rebuild();
}

StartGate::~StartGate() = default;

void StartGate::onVaultChanged() {
    if (lastState_ == vault_.state())
        return;
    rebuild();
}

// The state is recorded and the sync scheduled even while the gate is held; only the screen change
// waits.
void StartGate::rebuild() {
    lastState_ = vault_.state();
    scheduleUnlockSync();
    if (holds_ > 0)
        return;
    showScreen(selectStartScreen());
}

// The flag limits the sync to one per unlocked period. Leaving the unlocked state clears it, so
// unlocked, loading, unlocked again schedules a second sync.
void StartGate::scheduleUnlockSync() {
    if (!vault_.isUnlockedWithData()) {
        unlockSyncScheduled_ = false;
        return;
    }
    if (unlockSyncScheduled_)
        return;
    unlockSyncScheduled_ = true;
    // After the next frame, and only while this gate is still there (the timer dies with it).
    QTimer::singleShot(0, this, [this] {
        if (startAfterUnlockSync_)
            startAfterUnlockSync_();
    });
}

// The data check comes before the switch, so an unlocked state without data falls to the default
// and gets the unlock screen.
StartGate::Screen StartGate::selectStartScreen() const {
    if (vault_.isUnlockedWithData())
        return Screen::homeShell;
    switch (vault_.state()) {
        case VaultState::uninitialized:
            return Screen::setupWizard;
        case VaultState::loading:
            // The opening indicator is for a gate that has nothing to show yet. A screen that is
            // up (the unlock screen or setup wizard whose operation started the loading, or the
            // home shell during a vault switch) stays; replacing it would lose its state.
            return shown_ == Screen::none ? Screen::opening : shown_;
        default:
            return Screen::unlockScreen;
    }
}

// Checking current_ as well as shown_ rebuilds a screen whose widget was destroyed elsewhere,
// since the QPointer is then null.
void StartGate::showScreen(Screen screen) {
    if (screen == shown_ && current_)
        return;
    std::function<QWidget*()> factory;
    QString context;
    switch (screen) {
        case Screen::setupWizard:
            factory = screens_.setupWizard;
            context = QStringLiteral("SetupWizard");
            break;
        case Screen::unlockScreen:
            factory = screens_.unlockScreen;
            context = QStringLiteral("UnlockScreen");
            break;
        case Screen::homeShell:
            factory = screens_.homeShell;
            context = QStringLiteral("HomeShell");
            break;
        case Screen::opening:
            factory = [] { return new OpeningIndicator; };
            context = QStringLiteral("OpeningIndicator");
            break;
        case Screen::none:
            return;
    }
    QWidget* next = factory ? buildGuarded(factory, context) : nullptr;
    // A missing factory takes the same path through buildGuarded as one that throws.
    if (!next)
        next = buildGuarded([]() -> QWidget* { throw std::logic_error("no screen factory"); }, context);
    QPointer<QWidget> previous = current_;
    layout_->addWidget(next);
    layout_->setCurrentWidget(next);
    current_ = next;
    shown_ = screen;
    if (previous) {
        // The new screen is already current, so removing the old one does not change what is
        // shown. Deletion is deferred because the old screen's own code may have led to this call.
        layout_->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
}

StartGate::Hold::Hold(StartGate* gate) : gate_(gate) {
    if (gate_)
        ++gate_->holds_;
}

StartGate::Hold::Hold(Hold&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}

StartGate::Hold& StartGate::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::exchange(other.gate_, nullptr);
    }
    return *this;
}

StartGate::Hold::~Hold() { release(); }

// gate_ is emptied before the count drops, so a second release or the destructor does nothing. If
// the gate has died, the QPointer is null and there is nothing to count down.
void StartGate::Hold::release() {
    if (StartGate* gate = std::exchange(gate_, nullptr))
        gate->releaseHold();
}

void StartGate::releaseHold() {
    if (holds_ > 0 && --holds_ == 0) {
        // Switch from the event loop: the holder is usually still finishing its own code.
        QTimer::singleShot(0, this, [this] {
            // A new hold may have begun since the timer was queued. If A ends and B starts before
            // this runs, holds_ is 1 and nothing happens here; the end of B queues the switch
            // again.
            if (holds_ == 0)
                showScreen(selectStartScreen());
        });
    }
}

StartGate::Hold StartGate::holdFor(QWidget* screen) { return Hold(of(screen)); }

StartGate* StartGate::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* gate = qobject_cast<StartGate*>(const_cast<QWidget*>(w)))
            return gate;
    }
    return nullptr;
}

}  // namespace lockmere
