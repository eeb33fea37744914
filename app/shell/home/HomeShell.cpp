/*
 * Stacks an optional banner, the tab pages and the navigation bar, and ties them to the vault
 * through the callbacks in HomeShellHooks. Clicks on the bar arrive in selectHomeTab, which keeps
 * pages and bar on the same index. An application-wide event filter reports pointer presses as
 * user activity and follows the banner's visibility. Hiding or pausing the program clears the
 * clipboard and locks an unlocked vault.
 */
#include "app/shell/home/HomeShell.h"

#include "app/core/async/Detached.h"
#include "app/core/vault/VaultService.h"
#include "app/shell/home/DeferredStartupChecks.h"
#include "app/shell/home/HomeNavigationBar.h"
#include "app/shell/home/HomeTabs.h"
#include "app/ui/clipboard/ClipboardService.h"

#include <QApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lockmere {

// The callbacks capture the service by reference, so it must outlive the shell that holds them.
// The clipboard is cleared in a detached task, and the caller goes on without waiting for it.
HomeShellHooks HomeShellHooks::of(VaultService& vaults) {
    return {[&vaults] { return vaults.isUnlockedWithData(); }, [&vaults] { vaults.lockAll(); },
            [&vaults] { vaults.onUserActivity(); },
            [] { runDetached(ClipboardService::clearNow(), QStringLiteral("[HomeShell] clearNow")); }};
}

HomeShell::HomeShell(HomeShellHooks hooks, AppLifecycle& lifecycle, QWidget* parent, Timers& timers)
    : QWidget(parent),
      hooks_(std::move(hooks)),
      stack_(new QStackedWidget(this)),
      navigation_(new HomeNavigationBar(this)) {
    setObjectName(QStringLiteral("homeShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (hooks_.makeBanner) {
        if (QWidget* banner = hooks_.makeBanner(this)) {
            // The banner's margin lives on a holder that is hidden with it: a hidden banner in a
            // bare layout still left its 12 px above the tabs.
            bannerHolder_ = new QWidget(this);
            auto* bannerRow = new QVBoxLayout(bannerHolder_);
            bannerRow->setContentsMargins(12, 12, 12, 0);
            banner->setParent(bannerHolder_);
            bannerRow->addWidget(banner);
            // isHidden() asks for the banner's own flag. isVisible() would be false here in any
            // case, because the shell itself is not on screen yet.
            bannerHolder_->setVisible(!banner->isHidden());
            banner_ = banner;
            layout->addWidget(bannerHolder_);
        }
    }
    // Pages are added in the order of homeTabs(), so a page's position must equal the button id of
    // its tab.
    for (const HomeTabInfo& info : homeTabs())
        stack_->addWidget(HomeTabPages::create(info.tab, stack_));
    layout->addWidget(stack_, 1);
    layout->addWidget(navigation_);
    connect(navigation_, &HomeNavigationBar::destinationSelected, this, &HomeShell::selectHomeTab);

    // Pointer-downs anywhere inside the shell, whatever widget takes them.
    qApp->installEventFilter(this);
    connect(&lifecycle, &AppLifecycle::stateChanged, this, &HomeShell::onLifecycleChanged);
    runDetached(DeferredStartupChecks::_runDeferredStartupChecks(this, timers),
                QStringLiteral("[HomeShell] deferred checks"));
}

HomeShell::~HomeShell() {
    // A QPointer to the shell is still set at this point; the flag already makes isStillShown()
    // false for the deferred checks.
    disposed_ = true;
    // Removed before the child widgets are destroyed, so that their events no longer reach a
    // half-destroyed shell.
    qApp->removeEventFilter(this);
}

void HomeShell::selectHomeTab(int index) {
    if (index < 0 || index >= stack_->count())
        return;
    selectedIndex_ = index;
    stack_->setCurrentIndex(index);
    navigation_->setSelectedIndex(index);
}

QWidget* HomeShell::page(int index) const { return stack_->widget(index); }

// Without an isUnlockedWithData hook the vault counts as unlocked.
bool HomeShell::isStillShown() const {
    return !disposed_ && (!hooks_.isUnlockedWithData || hooks_.isUnlockedWithData());
}

// The clipboard is cleared even if no vault is unlocked; locking needs both hooks and an unlocked
// vault.
void HomeShell::onLifecycleChanged(AppLifecycleState state) {
    if (state != AppLifecycleState::hidden && state != AppLifecycleState::paused)
        return;
    if (hooks_.clearClipboard)
        hooks_.clearClipboard();
    // Last: locking replaces this screen.
    if (hooks_.isUnlockedWithData && hooks_.isUnlockedWithData() && hooks_.lockAll)
        hooks_.lockAll();
}

void HomeShell::restartAutoLockOnPointer() {
    if (hooks_.onUserActivity)
        hooks_.onUserActivity();
}

bool HomeShell::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // Qt sends the ToParent events even while the parent is hidden. A plain Show event
            // would not arrive from a banner inside a hidden holder, and the holder would never
            // reappear.
            if (watched == banner_ && bannerHolder_)
                bannerHolder_->setVisible(event->type() == QEvent::ShowToParent);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            if (watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                // isAncestorOf stays within one window, so presses in a separate dialog do not
                // count here. A press that travels up through several widgets can call the hook
                // more than once.
                if (widget == this || isAncestorOf(widget))
                    restartAutoLockOnPointer();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lockmere
