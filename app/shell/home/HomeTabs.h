#pragma once

#include <QString>

#include <array>
#include <functional>
#include <utility>

class QWidget;

namespace lockmere {

// The four tabs of the home shell, in the order of the navigation bar.
enum class HomeTab { vault = 0, otp = 1, generator = 2, settings = 3 };

inline constexpr int kHomeTabCount = 4;

struct HomeTabInfo {
    HomeTab tab;
    QString label;
    char16_t icon;          // unselected: outline where the icon font has one
    char16_t selectedIcon;  // selected: filled
};

const std::array<HomeTabInfo, kHomeTabCount>& homeTabs();

// Builds the page of one tab. A home shell calls it once per tab when it is created; the page
// then lives as long as that home shell.
using HomeTabFactory = std::function<QWidget*(QWidget* parent)>;

// Where the tab screens plug in: the start-up registers the real page of each tab (with the
// services it needs captured) in this part of the environment; a tab without a factory shows a
// placeholder page.
struct HomeTabFactories {
    std::array<HomeTabFactory, kHomeTabCount> byTab;

    HomeTabFactory& operator[](HomeTab tab) { return byTab[std::size_t(tab)]; }
    void set(HomeTab tab, HomeTabFactory factory) { (*this)[tab] = std::move(factory); }
};

class HomeTabPages {
public:
    // The page of `tab` from the current environment's factories.
    static QWidget* create(HomeTab tab, QWidget* parent);
};

}  // namespace lockmere
