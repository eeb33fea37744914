#pragma once

#include <QObject>
#include <QString>

namespace lockmere {

// What the vault core announces. Features subscribe through the port they are given; the core
// calls no feature.
class VaultEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
    // The current vault's file was written by `save` (not by a download).
    void saved(const QString& vaultId);
    // The current vault is open with its data: after an unlock, or after a switch to a vault
    // unlocked in the background.
    void unlocked(const QString& vaultId);
    // The current vault was locked (alone or with all others); its data and keys are gone.
    void locked(const QString& vaultId);
    // Another vault became the current one (unlocked or not).
    void vaultSwitched(const QString& vaultId);
    // A download replaced the current vault's data (and file on disk).
    void updatedFromRemote(const QString& vaultId);
};

}  // namespace lockmere
