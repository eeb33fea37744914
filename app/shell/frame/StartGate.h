#pragma once

#include "app/core/model/VaultState.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace lockmere {

class VaultService;

// The home route "/": shows the screen that fits the vault service's state.
//
//   unlocked with decrypted data -> home shell
//   uninitialized                -> setup wizard
//   loading                      -> the opening indicator, but only when the gate shows nothing
//                                   yet (start-up); otherwise the screen that is up stays
//   locked, error, unlocked without data -> unlock screen
//
// The gate only reacts when the state value changes. A screen stays the same widget as long
// as the gate's choice does not change: the unlock screen that started an unlock is still
// there, with its failure count, when the attempt fails. An access screen may also hold the
// gate for the whole of an operation that passes through other states (a restore reloads the
// registry before it unlocks); the gate then switches once the hold ends.
//
// Each entry into the unlocked-with-data state starts exactly one after-unlock sync, after the
// next turn of the event loop and only while the gate still exists.
class StartGate : public QWidget {
    Q_OBJECT
public:
    enum class Screen { none, setupWizard, opening, unlockScreen, homeShell };

    struct Screens {
        std::function<QWidget*()> setupWizard;
        std::function<QWidget*()> unlockScreen;
        std::function<QWidget*()> homeShell;
    };

    StartGate(VaultService& vaultService, Screens screens, std::function<void()> startAfterUnlockSync,
              QWidget* parent = nullptr);
    ~StartGate() override;

    Screen shownScreen() const { return shown_; }
    QWidget* currentScreen() const { return current_; }

    // While a Hold lives, the gate keeps the screen it shows; when the last hold ends it shows
    // what the state asks for by then.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(StartGate* gate);
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();
        void release();

    private:
        QPointer<StartGate> gate_;
    };
    // A hold on the gate that shows `screen` (an empty hold when `screen` is not under a gate).
    static Hold holdFor(QWidget* screen);
    bool isHeld() const { return holds_ > 0; }

    // The gate above `widget`, or nullptr.
    static StartGate* of(const QWidget* widget);

private:
    void onVaultChanged();
    void rebuild();
    void scheduleUnlockSync();
    Screen selectStartScreen() const;
    void showScreen(Screen screen);
    void releaseHold();

    VaultService& vault_;
    Screens screens_;
    std::function<void()> startAfterUnlockSync_;
    QStackedLayout* layout_;
    QPointer<QWidget> current_;
    Screen shown_ = Screen::none;
    std::optional<VaultState> lastState_;
    bool unlockSyncScheduled_ = false;
    int holds_ = 0;
};

}  // namespace lockmere
