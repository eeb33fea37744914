/*
 * Connects the vault's events to the autofill service. Unlocking, saving and a remote update share
 * one handler that sends the complete current entry list, not a difference; locking starts the
 * clearing. Signal handlers cannot await, so the sending runs as detached coroutines, and the two
 * wrappers turn their failures into warnings.
 */
#include "app/integration/autofill/AutofillLink.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/vault/ports/IntegrationVault.h"
#include "app/integration/autofill/AutofillService.h"

#include <QLoggingCategory>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcAutofillLink, "lockmere.autofill")

QCoro::Task<void> pushQuietly(QList<VaultEntry> entries) {
    try {
        co_await AutofillService::instance().updateEntries(std::move(entries));
    } catch (const std::exception& e) {
        qCWarning(lcAutofillLink).noquote() << "Autofill update failed:" << lockmere::errorText(e);
    }
}

QCoro::Task<void> clearQuietly() {
    try {
        co_await AutofillService::instance().clearAutofillData();
    } catch (const std::exception& e) {
        qCWarning(lcAutofillLink).noquote()
            << "Autofill data not cleared — the native cache may still hold entries:" << lockmere::errorText(e);
    }
}

}  // namespace

void linkAutofillAndVault(IntegrationVault& vault) {
    // The handlers keep this plain pointer, so the vault must outlive every signal its events
    // object sends.
    IntegrationVault* source = &vault;
    VaultEvents* events = &vault.events();
    auto push = [source] {
        // The list is taken when the event fires and given to the coroutine by value, so later
        // changes to the vault do not affect a push under way. Without open data an empty list is
        // sent.
        const QList<VaultEntry> entries = source->data() ? source->data()->entries : QList<VaultEntry>{};
        qCDebug(lcAutofillLink).noquote()
            << QStringLiteral("pushing %1 entries to the native side").arg(entries.size());
        runDetached(pushQuietly(entries), QStringLiteral("autofill update"));
    };
    // The events object is both sender and context, so the connections end with it and need no
    // cleanup.
    QObject::connect(events, &VaultEvents::unlocked, events, push);
    QObject::connect(events, &VaultEvents::saved, events, push);
    QObject::connect(events, &VaultEvents::updatedFromRemote, events, push);
    QObject::connect(events, &VaultEvents::locked, events,
                     [] { runDetached(clearQuietly(), QStringLiteral("autofill clear")); });
}

}  // namespace lockmere
