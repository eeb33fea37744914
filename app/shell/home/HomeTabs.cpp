#include "app/shell/home/HomeTabs.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace lockmere {

namespace {

std::array<HomeTabFactory, kHomeTabCount>& factories() {
    static std::array<HomeTabFactory, kHomeTabCount> registered;
    return registered;
}

QWidget* placeholderPage(const HomeTabInfo& info, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("homeTabPlaceholder"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(info.label, page);
    title->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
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
