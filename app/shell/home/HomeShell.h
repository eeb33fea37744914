#pragma once

#include "app/platform/lifecycle/AppLifecycle.h"
#include "app/platform/time/Timers.h"

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace lockmere {

class HomeNavigationBar;
class VaultService;

// What the home shell needs of the vault service and the clipboard.
struct HomeShellHooks {
    std::function<bool()> isUnlockedWithData;
    std::function<void()> lockAll;
    std::function<void()> onUserActivity;
    // Empties the clipboard at once (ClipboardService::clearNow, not awaited).
    std::function<void()> clearClipboard;
    // A banner above the tabs (the sync's call for a new sign-in); none: no banner.
    std::function<QWidget*(QWidget* parent)> makeBanner;

    // The program's vault service (it outlives every home shell) and the clipboard service.
    static HomeShellHooks of(VaultService& vaults);
};

// The main screen of an unlocked vault: the four tabs behind a bottom navigation bar. All four
// pages are created once and stay alive (scroll positions, typed text and timers survive a
// change of tab). While it exists it restarts the auto-lock timer on every pointer-down inside
// it and locks every vault when the program is hidden (window closed to the tray or minimised)
// or paused. Merely losing the focus changes nothing: the user may be pasting a copied password
// into another program, and the clipboard's own timer clears it.
//
// The start gate creates a new home shell for every unlock and destroys it when the vault
// leaves the unlocked state.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    // The deferred checks wait on `timers`, which must outlive the shell.
    explicit HomeShell(HomeShellHooks hooks, AppLifecycle& lifecycle = AppLifecycle::current(),
                       QWidget* parent = nullptr, Timers& timers = Timers::system());
    ~HomeShell() override;

    int selectedIndex() const { return selectedIndex_; }
    void selectHomeTab(int index);
    QWidget* page(int index) const;
    HomeNavigationBar* navigationBar() const { return navigation_; }

    void onLifecycleChanged(AppLifecycleState state);
    void restartAutoLockOnPointer();

    // Still the screen of an unlocked vault (the deferred checks ask before each step).
    bool isStillShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HomeShellHooks hooks_;
    QStackedWidget* stack_;
    HomeNavigationBar* navigation_;
    QWidget* bannerHolder_ = nullptr;
    QWidget* banner_ = nullptr;
    int selectedIndex_ = 0;
    bool disposed_ = false;
};

}  // namespace lockmere
