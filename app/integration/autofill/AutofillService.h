#pragma once

#include "app/core/model/Json.h"
#include "app/core/model/VaultEntry.h"
#include "app/integration/autofill/AutofillChannel.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <memory>

namespace lockmere {

// Hands the entries of the unlocked vault to the native autofill component and tells it to
// forget them on lock. Without a native side every call ends quietly.
class AutofillService {
public:
    // The current environment's service.
    static AutofillService& instance();
    static QString channelName() { return QStringLiteral("net.tandrel.lockmere/autofill"); }

    // Installs the channel to the native side; none means there is no native side.
    void setChannel(std::shared_ptr<AutofillChannel> channel) { channel_ = std::move(channel); }

    // Sends "updateEntries" with {"entries": [one record per entry]}. A platform error fails with
    // AutofillException "Autofill-Einträge konnten nicht aktualisiert werden: " + its message.
    QCoro::Task<void> updateEntries(QList<VaultEntry> entries);
    // Sends "clearEntries"; every failure is ignored.
    QCoro::Task<void> clearAutofillData();

    // The record the native side receives for one entry.
    static Json toAutofillRecord(const VaultEntry& entry);

    // Answers the native side's calls. "onAutofillRequest" and "onSaveRequest" are only checked
    // for the types of their arguments (a wrong one throws, which fails the call back to the
    // caller) and nothing is done with them; every call answers null.
    static Json handleMethodCall(const QString& method, const Json& arguments);

private:
    friend class Environment;  // one per environment
    // Installs the channel and the handler of incoming calls.
    AutofillService();

    std::shared_ptr<AutofillChannel> channel_;
};

}  // namespace lockmere
