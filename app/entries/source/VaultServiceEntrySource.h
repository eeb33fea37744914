#pragma once

#include "app/core/vault/ports/VaultPort.h"
#include "app/entries/source/EntrySource.h"

#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace lockmere {

class CategoryEditorDialog;
class EntryDetailScreen;
class EntryEditScreen;
class EntriesVault;

// The entry screens' view of the vault core. A vault is identified by its registry id
// (by its file path while it has no registry record yet).
class VaultServiceEntrySource : public EntrySource {
    Q_OBJECT
public:
    explicit VaultServiceEntrySource(EntriesVault* service, QObject* parent = nullptr);

    // The one source of `service`, a child of it: it lives as long as the service, so work that
    // outlives a screen (the undo of a deletion) can still reach the vault.
    static VaultServiceEntrySource* of(EntriesVault* service);

    const VaultData* data() const override;
    std::optional<QString> currentVaultId() const override;
    QCoro::Task<VaultEntry> addEntry(VaultEntry entry) override;
    QCoro::Task<void> updateEntry(VaultEntry entry) override;
    QCoro::Task<void> deleteEntry(QString entryId) override;
    // Queued like the other entry changes; the vault is checked when the operation's turn
    // comes, so a vault switched in the meantime never receives the entry.
    QCoro::Task<void> restoreEntry(QString vaultId, VaultEntry entry) override;
    QCoro::Task<void> saveCategories(QStringList categories) override;
    void onUserActivity() override;

private:
    VaultRef<EntriesVault> service_;
};

// The screens over `service`, for the route table ("/entry/detail", "/entry/new",
// "/entry/edit") and the settings tab.
EntryDetailScreen* createEntryDetailScreen(EntriesVault* service, const QString& entryId, QWidget* parent = nullptr);
EntryEditScreen* createEntryEditScreen(EntriesVault* service, const std::optional<QString>& entryId,
                                       QWidget* parent = nullptr);
CategoryEditorDialog* createCategoryEditorDialog(EntriesVault* service, std::function<void()> onSaved, QWidget* parent);

}  // namespace lockmere
