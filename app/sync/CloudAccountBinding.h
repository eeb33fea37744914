#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// The own-cloud account this device's vaults sync with, and the vaults held back from it: they
// were there when another account signed in and the user kept them on this device. Kept in the
// preference `sync_cloud_account`.
struct CloudAccountBinding {
    // The account's user id (its e-mail where the server named no id).
    QString account;
    QString email;
    QStringList heldVaultIds;

    static QString preferenceKey() { return QStringLiteral("sync_cloud_account"); }
    // Limits of what is read back (the preference is a file of the user's).
    static constexpr qsizetype kMaxTextLength = 64 * 1024;
    static constexpr qsizetype kMaxHeldVaults = 1000;

    // None when no account was bound yet or the stored value cannot be read.
    static std::optional<CloudAccountBinding> load();
    // Failures are logged and swallowed, as for the other sync preferences.
    void save() const;
    static std::optional<CloudAccountBinding> fromText(const QString& text);
    QString toText() const;

    bool holds(const QString& vaultId) const { return heldVaultIds.contains(vaultId); }
};

}  // namespace lockmere
