#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <qcorotask.h>

namespace lockmere {

// One item of the tray icon's context menu; an item with an empty key is a separator.
struct TrayMenuItem {
    QString key;
    QString label;

    static TrayMenuItem separator() { return {}; }
    bool isSeparator() const { return key.isEmpty(); }
};

enum class TrayEvent { leftMouseDown, leftMouseUp, rightMouseDown, rightMouseUp, menuItemClick };

// The system tray icon with its tooltip and context menu.
class TrayManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the desktop has no tray host: an icon would never be seen.
    virtual bool isAvailable() const = 0;

    // Shows the icon from `path`. Fails with std::runtime_error when no icon can be shown.
    virtual QCoro::Task<void> setIcon(QString path) = 0;
    virtual QCoro::Task<void> setToolTip(QString toolTip) = 0;
    virtual QCoro::Task<void> setContextMenu(QList<TrayMenuItem> items) = 0;
    virtual QCoro::Task<void> popUpContextMenu() = 0;
    // Removes the icon.
    virtual QCoro::Task<void> destroy() = 0;

signals:
    // `itemKey` is set for menuItemClick only.
    void trayEvent(lockmere::TrayEvent event, const QString& itemKey);
};

}  // namespace lockmere

Q_DECLARE_METATYPE(lockmere::TrayEvent)
