#pragma once

#include "app/core/model/VaultEntry.h"

#include <QList>
#include <QString>

namespace lockmere {

// The entries in the twelve-column CSV layout of Bitwarden's export ("folder", "favorite",
// "type", "name", "notes", "fields", "reprompt", "login_uri", "login_username",
// "login_password", "login_totp", "password_changed_at"), a header row first, records joined
// by CR LF without one after the last. Hidden custom fields are written as "***"; OTP seeds
// only when `includeTotpSeeds`. The text holds secrets in the clear: never log it.
QString buildBitwardenCsv(const QList<VaultEntry>& entries, bool includeTotpSeeds);

// The number of entries with OTP settings.
int countTotpEntries(const QList<VaultEntry>& entries);

}  // namespace lockmere
