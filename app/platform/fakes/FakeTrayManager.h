#pragma once

#include "app/platform/ui/TrayManager.h"

#include <stdexcept>

namespace lockmere {

// Tray icon for tests: `available` says whether a tray host exists; `failSetIcon` makes the icon
// set-up fail as a broken tray host would.
class FakeTrayManager final : public TrayManager {
    Q_OBJECT
public:
    bool isAvailable() const override { return available; }
    QCoro::Task<void> setIcon(QString path) override {
        if (!available || failSetIcon)
            throw std::runtime_error("no system tray");
        iconPath = path;
        shown = true;
        co_return;
    }
    QCoro::Task<void> setToolTip(QString value) override {
        toolTip = value;
        co_return;
    }
    QCoro::Task<void> setContextMenu(QList<TrayMenuItem> items) override {
        menu = items;
        co_return;
    }
    QCoro::Task<void> popUpContextMenu() override {
        ++menuPopUps;
        co_return;
    }
    QCoro::Task<void> destroy() override {
        shown = false;
        destroyed = true;
        co_return;
    }

    void send(TrayEvent event, const QString& key = {}) { emit trayEvent(event, key); }

    bool available = true;
    bool failSetIcon = false;
    bool shown = false;
    bool destroyed = false;
    int menuPopUps = 0;
    QString iconPath;
    QString toolTip;
    QList<TrayMenuItem> menu;
};

}  // namespace lockmere
