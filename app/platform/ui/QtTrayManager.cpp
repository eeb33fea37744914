/*
 * Drives one QSystemTrayIcon that is created on first use and can be torn down and created again.
 * Icon, tooltip and menu all go through the same lazy accessor, but only setting the icon makes it
 * visible, so a tooltip or menu set earlier waits on a hidden icon. Clicks and menu picks leave as
 * trayEvent signals.
 */
#include "app/platform/ui/QtTrayManager.h"

#include <QCursor>
#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <stdexcept>

namespace lockmere {

QtTrayManager::QtTrayManager(QObject* parent) : TrayManager(parent) {}

QtTrayManager::~QtTrayManager() = default;

bool QtTrayManager::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

QSystemTrayIcon& QtTrayManager::icon() {
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        // Connected once per icon object; an icon created after destroy() gets its own connection
        // here.
        connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtTrayManager::onActivated);
    }
    return *icon_;
}

QCoro::Task<void> QtTrayManager::setIcon(QString path) {
    if (!isAvailable())
        throw std::runtime_error("no system tray");
    QIcon image(path);
    // QIcon loads its file on demand and reports no error from the constructor; an empty size list
    // is what shows that nothing could be read.
    if (image.availableSizes().isEmpty()) {
        qWarning().noquote() << "[Tray] icon" << path << "not readable, using the built-in one";
        image = fallbackIcon();
    }
    icon().setIcon(image);
    icon().show();
    co_return;
}

QCoro::Task<void> QtTrayManager::setToolTip(QString toolTip) {
    icon().setToolTip(toolTip);
    co_return;
}

QCoro::Task<void> QtTrayManager::setContextMenu(QList<TrayMenuItem> items) {
    auto menu = std::make_unique<QMenu>();
    for (const TrayMenuItem& item : items) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.label);
        // The key is captured by value because `items` is gone by the time the user clicks.
        connect(action, &QAction::triggered, this,
                [this, key = item.key] { emit trayEvent(TrayEvent::menuItemClick, key); });
    }
    // QSystemTrayIcon does not own its menu. The icon is switched to the new menu before the
    // assignment below deletes the old one, so it never points at a deleted menu.
    icon().setContextMenu(menu.get());
    menu_ = std::move(menu);
    co_return;
}

QCoro::Task<void> QtTrayManager::popUpContextMenu() {
    // Most tray hosts open the menu themselves on a right click.
    if (menu_ && !menu_->isVisible())
        menu_->popup(QCursor::pos());
    co_return;
}

QCoro::Task<void> QtTrayManager::destroy() {
    // Tests the member instead of calling icon(), which would create an icon just to remove it. A
    // second destroy() therefore does nothing.
    if (icon_) {
        icon_->hide();
        icon_->setContextMenu(nullptr);
    }
    icon_.reset();
    menu_.reset();
    co_return;
}

void QtTrayManager::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // Qt reports completed clicks only; they stand for the button going down.
    if (reason == QSystemTrayIcon::Trigger)
        emit trayEvent(TrayEvent::leftMouseDown, {});
    else if (reason == QSystemTrayIcon::Context)
        emit trayEvent(TrayEvent::rightMouseDown, {});
}

QIcon QtTrayManager::fallbackIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        const QColor green(0x00, 0xDD, 0x44);
        // Shackle.
        painter.setPen(QPen(green, s * 0.11, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the ellipse.
        // Its middle lies at 0.08 + 0.50 / 2 = 0.33 of the height, where the two straight legs
        // take over.
        painter.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.50), 0, 180 * 16);
        painter.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
        painter.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
        // Body with a keyhole.
        painter.setPen(Qt::NoPen);
        painter.setBrush(green);
        // The body starts at 0.42 and is painted after the legs, which end at 0.45, so it covers
        // their lower ends.
        painter.drawRoundedRect(QRectF(s * 0.16, s * 0.42, s * 0.68, s * 0.52), s * 0.08, s * 0.08);
        painter.setBrush(QColor(0x0A, 0x0A, 0x0A));
        painter.drawEllipse(QPointF(s * 0.5, s * 0.62), s * 0.07, s * 0.07);
        painter.drawRect(QRectF(s * 0.47, s * 0.64, s * 0.06, s * 0.16));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace lockmere
