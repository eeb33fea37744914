#pragma once

#include "app/core/storage/VaultRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

// The choices of the two option sheets of the security section.
const QList<int>& autoLockMinuteOptions();
const QList<int>& clipboardSecondOptions();

// Row subtitles. The auto-lock row keeps the plural for every value ("Nach 1 Minuten
// Inaktivität"); only the sheet's own rows use the singular.
QString autoLockSubtitle(qint64 minutes);
QString clipboardSubtitle(qint64 seconds);
QString autoLockOptionText(qint64 minutes);
QString clipboardOptionText(qint64 seconds);

QString activeVaultTitle(const QString& vaultName);
// "<n> Tresor vorhanden" / "<n> Tresore vorhanden".
QString vaultCountText(int count);
QString categoriesSubtitle(int count);
QString recoverySubtitle(bool recoveryEnabled);

// The "Vault-Sharing" row: group icon and owner or member for a shared current vault, else the
// share icon and the invitation to share.
struct SharingRowText {
    bool shared = false;
    QString subtitle;
};
SharingRowText sharingRowText(const std::optional<VaultRecord>& current);

}  // namespace lockmere
