#pragma once

#include <QString>

#include <array>
#include <functional>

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
// services it needs captured); a tab without a factory shows a placeholder page.
class HomeTabPages {
public:
    static void setFactory(HomeTab tab, HomeTabFactory factory);
    static QWidget* create(HomeTab tab, QWidget* parent);
};

}  // namespace lockmere
