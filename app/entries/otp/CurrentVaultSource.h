#pragma once

#include "app/core/model/GeneratorConfig.h"
#include "app/core/model/GeneratorHistoryItem.h"
#include "app/core/model/VaultData.h"

#include <QObject>
#include <QString>

#include <optional>

namespace lockmere {

// What the OTP tab, the generator tab and the breach check need of the vault service.
// VaultServiceCurrentVault is the one used in the program; tests use an in-memory one. Every
// change a screen can see ends with `changed()`.
//
// Nothing handed out here may be kept across a wait or a notification: a lock, a switch to
// another vault or a sync replaces the payload it points into. Screens keep the vault id and
// look up again.
class CurrentVaultSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The current vault's payload while it is unlocked with data, else null.
    virtual const VaultData* data() const = 0;
    // Registry id of the current vault, none when no vault is current.
    virtual std::optional<QString> currentVaultId() const = 0;
    // The generator settings stored in vault `vaultId` while that vault is the current one and
    // unlocked with data; else null.
    virtual const GeneratorConfig* generatorSettings(const QString& vaultId) const = 0;
    // Replaces them (a queued change; nothing when `vaultId` is no longer the current vault).
    // They reach the file with the vault's next save.
    virtual void setGeneratorSettings(const QString& vaultId, const GeneratorConfig& config) = 0;

    // Inserts the item at the front of the current vault's history (at most 20 kept), saves and
    // notifies; throws while no vault is unlocked.
    virtual void addGeneratorHistory(const GeneratorHistoryItem& item) = 0;
    // Empties the current vault's history, saves and notifies; throws while no vault is unlocked.
    virtual void clearGeneratorHistory() = 0;

    // The current vault's clipboard delay in seconds, 30 when no vault data is loaded.
    int clipboardClearSeconds() const;

signals:
    void changed();
};

}  // namespace lockmere
