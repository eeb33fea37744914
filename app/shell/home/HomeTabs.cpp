#include "app/shell/home/HomeTabs.h"

#include "app/ui/navigation/PlaceholderScreen.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QWidget>

namespace lockmere {

namespace {

std::array<HomeTabFactory, kHomeTabCount>& factories() {
    static std::array<HomeTabFactory, kHomeTabCount> registered;
    return registered;
}

QWidget* placeholderPage(const HomeTabInfo& info, QWidget* parent) {
    static const char* const names[] = {"VaultListTab", "OtpTab", "GeneratorTab", "SettingsTab"};
    auto* page = new PlaceholderScreen(QString::fromLatin1(names[int(info.tab)]), info.label, info.icon, parent);
    page->setBackVisible(false);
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

void HomeTabPages::setFactory(HomeTab tab, HomeTabFactory factory) { factories()[int(tab)] = std::move(factory); }

QWidget* HomeTabPages::create(HomeTab tab, QWidget* parent) {
    if (const auto& factory = factories()[int(tab)]) {
        if (QWidget* page = factory(parent))
            return page;
    }
    return placeholderPage(homeTabs()[int(tab)], parent);
}

}  // namespace lockmere
