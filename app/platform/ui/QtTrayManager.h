#pragma once

#include "app/platform/ui/TrayManager.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

namespace lockmere {

// The tray icon through QSystemTrayIcon (StatusNotifierItem or XEmbed on Linux).
class QtTrayManager final : public TrayManager {
    Q_OBJECT
public:
    explicit QtTrayManager(QObject* parent = nullptr);
    ~QtTrayManager() override;

    bool isAvailable() const override;
    QCoro::Task<void> setIcon(QString path) override;
    QCoro::Task<void> setToolTip(QString toolTip) override;
    QCoro::Task<void> setContextMenu(QList<TrayMenuItem> items) override;
    QCoro::Task<void> popUpContextMenu() override;
    QCoro::Task<void> destroy() override;

    // The icon drawn when the icon file cannot be read, so the tray entry is never blank.
    static QIcon fallbackIcon();

private:
    QSystemTrayIcon& icon();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace lockmere
