#include "app/shell/home/HomeTabs.h"

#include "app/platform/Environment.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QWidget>

namespace lockmere {

namespace {

// A tab whose factory is not registered (tests of the shell alone) stays empty; the routes
// register all four.
QWidget* emptyPage(HomeTab tab, QWidget* parent) {
    static const char* const names[] = {"VaultListTab", "OtpTab", "GeneratorTab", "SettingsTab"};
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(names[int(tab)]));
    return page;
}

}  // namespace

const std::array<HomeTabInfo, kHomeTabCount>& homeTabs() {
    static const std::array<HomeTabInfo, kHomeTabCount> tabs{{
        {HomeTab::vault, QStringLiteral("Tresor"), 0xe899, 0xe897},            // lock_outline / lock
        {HomeTab::otp, QStringLiteral("OTP"), 0xe425, 0xe425},                 // timer
        {HomeTab::generator, QStringLiteral("Generator"), 0xeb40, 0xeb40},     // casino (a die)
        {HomeTab::settings, QStringLiteral("Einstellungen"), 0xe8b8, 0xe8b8},  // settings (gear)
    }};
    return tabs;
}

QWidget* HomeTabPages::create(HomeTab tab, QWidget* parent) {
    if (const auto& factory = Environment::current().part<HomeTabFactories>()[tab]) {
        if (QWidget* page = factory(parent))
            return page;
    }
    return emptyPage(tab, parent);
}

}  // namespace lockmere
